// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that writers of a profile file take, so that a write's read, change and replacement
// are not mixed with another process's.
#pragma once

#include <string>

#include "PlatformFiles.h"

namespace os {

// An exclusive lock on a lock file beside the file, "<file>.lock", which its holder removes
// when it lets go. Waits a few seconds at most: past that, or where no lock file can be made,
// it is not held and the writer goes on without it.
class FileWriteLock {
 public:
  explicit FileWriteLock(const std::string& resolvedPath);
  ~FileWriteLock();

  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  const std::string& FilePath() const { return filePath_; }
  bool Held() const { return lockFile_.IsOpen(); }

 private:
  std::string filePath_;
  std::string lockPath_;
  platform::OpenFile lockFile_;
};

}  // namespace os
