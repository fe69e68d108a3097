// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/ProfileWriteBatch.h"

#include <vector>

#include "ProfileWriteBatchLocks.h"

namespace os {
namespace {

// Shares each file's write lock among the writes of one batch, per thread; a second flock through
// a fresh descriptor would wait on the thread's own first.
struct BatchState {
  int depth = 0;
  std::vector<std::shared_ptr<FileWriteLock>> locks;
};
thread_local BatchState batch;

}  // namespace

std::shared_ptr<FileWriteLock> LockForWriting(const std::string& resolvedPath) {
  if (batch.depth > 0)
    for (const auto& lock : batch.locks)
      if (lock->FilePath() == resolvedPath) return lock;
  auto lock = std::make_shared<FileWriteLock>(resolvedPath);
  if (batch.depth > 0) batch.locks.push_back(lock);
  return lock;
}

ProfileWriteBatch::ProfileWriteBatch() { ++batch.depth; }

ProfileWriteBatch::~ProfileWriteBatch() {
  // Nested batches count 2, 1, 0, and the locks stay until 0.
  if (--batch.depth == 0) batch.locks.clear();
}

}  // namespace os
