// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/ProfileWriteBatch.h"

#include <vector>

#include "ProfileWriteBatchLocks.h"

namespace os {
namespace {

struct BatchState {
  int depth = 0;
  std::vector<std::shared_ptr<FileWriteLock>> locks;
};
// Made by the outermost batch and gone with it, so that nothing of it is left for the thread's
// end to destroy: the Windows build frees thread_local storage before running such destructors
// (platform::RunAtThreadExit). A pointer needs none.
thread_local BatchState* batch = nullptr;

}  // namespace

std::shared_ptr<FileWriteLock> LockForWriting(const std::string& resolvedPath) {
  if (batch)
    for (const auto& lock : batch->locks)
      if (lock->FilePath() == resolvedPath) return lock;
  auto lock = std::make_shared<FileWriteLock>(resolvedPath);
  if (batch) batch->locks.push_back(lock);
  return lock;
}

ProfileWriteBatch::ProfileWriteBatch() {
  if (!batch) batch = new BatchState;
  ++batch->depth;
}

ProfileWriteBatch::~ProfileWriteBatch() {
  if (--batch->depth > 0) return;
  delete batch;
  batch = nullptr;
}

}  // namespace os
