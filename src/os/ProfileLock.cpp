// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileLock.h"

#include <chrono>
#include <thread>

namespace os {
namespace {

using namespace std::chrono_literals;
using platform::FileKind;
using platform::LastLink;

// Long enough for another process's whole shut-down write; short enough that a writer stuck
// behind a message box costs the next one a moment only.
constexpr auto kLockPatience = 5s;
constexpr auto kLockRetry = 10ms;

// A lock file is made only beside a regular file or where none is yet: never beside a device
// that a link leads to.
bool MayLockBeside(const std::string& path) {
  const FileKind kind = platform::FactsOf(path, LastLink::Followed).kind;
  return kind == FileKind::Regular || kind == FileKind::Missing;
}

}  // namespace

FileWriteLock::FileWriteLock(const std::string& resolvedPath)
    : filePath_(resolvedPath), lockPath_(resolvedPath + ".lock") {
  if (!MayLockBeside(filePath_)) return;
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  while (true) {
    platform::OpenFile file = platform::OpenFile::ToLock(lockPath_);
    if (!file) return;
    const platform::FileFacts opened = file.Facts();
    if (opened.kind != FileKind::Regular) return;
    for (platform::LockTry locked; (locked = file.TryLock()) != platform::LockTry::Locked;) {
      if (locked == platform::LockTry::Failed || std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(kLockRetry);
    }
    // The holder before us removes the lock file as it lets go: a lock on a removed file keeps
    // nobody out, so it is taken again on the file now there.
    if (platform::SameFile(platform::FactsOf(lockPath_, LastLink::Followed), opened)) {
      lockFile_ = std::move(file);
      return;
    }
  }
}

FileWriteLock::~FileWriteLock() {
  if (!Held()) return;
  platform::Remove(lockPath_);
  lockFile_.Close();
}

}  // namespace os
