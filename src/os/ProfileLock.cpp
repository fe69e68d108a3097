// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "FileIo.h"

namespace os {
namespace {

using namespace std::chrono_literals;

// Long enough for another process's whole shut-down write; short enough that a writer stuck
// behind a message box costs the next one a moment only.
constexpr auto kLockPatience = 5s;
constexpr auto kLockRetry = 10ms;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A lock file is made only beside a regular file or where none is yet: never beside a device
// that a link leads to.
bool MayLockBeside(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? S_ISREG(status.st_mode) : errno == ENOENT;
}

}  // namespace

FileWriteLock::FileWriteLock(const std::string& resolvedPath)
    : filePath_(resolvedPath), lockPath_(resolvedPath + ".lock") {
  if (!MayLockBeside(filePath_)) return;
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  while (true) {
    // Read-only is enough for flock, and opens a lock file that another user left.
    const int fd = OpenRetrying(lockPath_, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
    // The holder before us removes the lock file as it lets go: a lock on a removed file keeps
    // nobody out, so it is taken again on the file now there.
    struct stat named {};
    if (::stat(lockPath_.c_str(), &named) == 0 && SameFile(named, opened)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

FileWriteLock::~FileWriteLock() {
  if (fd_ < 0) return;
  ::unlink(lockPath_.c_str());
  ::close(fd_);
}

}  // namespace os
