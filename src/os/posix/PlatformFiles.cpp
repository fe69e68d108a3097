// SPDX-License-Identifier: GPL-3.0-or-later
// The settings files' file system on POSIX: descriptors opened with O_NOFOLLOW and O_NONBLOCK,
// stat's facts, fsync of the file and of its folder, rename, flock, xattrs, the sticky bit.
#include "PlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace os::platform {
namespace {

// open() again after an interrupting signal; -1 with errno on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

OpenFailure FailureOf(int error) {
  if (error == ENOENT) return OpenFailure::Missing;
  if (error == EEXIST) return OpenFailure::Exists;
  return OpenFailure::Other;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

FileFacts NothingKnownBut(FileKind kind) {
  FileFacts facts;
  facts.kind = kind;
  return facts;
}

FileFacts FactsFrom(const struct stat& status) {
  FileFacts facts;
  facts.kind = KindOf(status.st_mode);
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  facts.links = static_cast<std::uint64_t>(status.st_nlink);
  facts.owner = std::to_string(status.st_uid);
  facts.group = std::to_string(status.st_gid);
  facts.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  return facts;
}

template <typename Id>
bool IdOf(const std::string& written, Id& id) {
  const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), id);
  return error == std::errc{} && end == written.data() + written.size() && !written.empty();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

FileFacts FactsOf(const std::string& path, LastLink lastLink) {
  struct stat status {};
  const int result = lastLink == LastLink::Followed ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (result != 0) return NothingKnownBut(errno == ENOENT ? FileKind::Missing : FileKind::Unknown);
  return FactsFrom(status);
}

bool IsReadOnly(const std::string& path, const FileFacts& facts) {
  // root passes the first test.
  return ::access(path.c_str(), W_OK) != 0 || (facts.permissions & 0222) == 0;
}

// A new file has none.
bool ReplacingLosesAttributes(const std::string& path, const OpenFile& /*replacement*/) {
  return ::llistxattr(path.c_str(), nullptr, 0) > 0;
}

// In a sticky folder only the folder's owner, root and the file's owner may remove a file.
bool MayTakeName(const std::string& path, const FileFacts& folder) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) return false;
  const uid_t caller = ::geteuid();
  return !(folder.permissions & S_ISVTX) || caller == 0 || status.st_uid == caller || folder.owner == CallingUser();
}

bool RunsAsAdministrator() { return ::geteuid() == 0; }

std::string CallingUser() { return std::to_string(::geteuid()); }

OpenFile OpenFile::ToRead(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  return fd >= 0 ? OpenFile(fd, OpenFailure::None) : OpenFile(kNone, FailureOf(errno));
}

OpenFile OpenFile::ToWrite(const std::string& path) {
  const int fd = OpenRetrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  return fd >= 0 ? OpenFile(fd, OpenFailure::None) : OpenFile(kNone, FailureOf(errno));
}

OpenFile OpenFile::CreateNew(const std::string& path) {
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  return fd >= 0 ? OpenFile(fd, OpenFailure::None) : OpenFile(kNone, FailureOf(errno));
}

OpenFile OpenFile::ToLock(const std::string& path) {
  // Read-only is enough for flock.
  const int fd = OpenRetrying(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  return fd >= 0 ? OpenFile(fd, OpenFailure::None) : OpenFile(kNone, FailureOf(errno));
}

FileFacts OpenFile::Facts() const {
  struct stat status {};
  if (!IsOpen() || ::fstat(static_cast<int>(handle_), &status) != 0) return NothingKnownBut(FileKind::Unknown);
  return FactsFrom(status);
}

bool OpenFile::ReadAll(std::size_t largest, std::string& bytes) {
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (bytes.size() > largest) return false;
  }
}

bool OpenFile::Write(std::string_view bytes) { return WriteAll(static_cast<int>(handle_), bytes); }

bool OpenFile::ReplaceContent(std::string_view bytes) {
  const int fd = static_cast<int>(handle_);
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

bool OpenFile::Reserve(std::uint64_t size) {
  return ::posix_fallocate(static_cast<int>(handle_), 0, static_cast<off_t>(size)) == 0;
}

bool OpenFile::Flush() { return ::fsync(static_cast<int>(handle_)) == 0; }

bool OpenFile::GiveOwnerOf(const FileFacts& original) {
  uid_t owner;
  gid_t group;
  if (!IdOf(original.owner, owner) || !IdOf(original.group, group)) return false;
  // Giving a file away clears its set-id bits: the permissions come after.
  return ::fchown(static_cast<int>(handle_), owner, group) == 0;
}

bool OpenFile::GiveAccessOf(const FileFacts& original) {
  return ::fchmod(static_cast<int>(handle_), static_cast<mode_t>(original.permissions & 07777)) == 0;
}

bool OpenFile::GiveOwnersAccessOf(const FileFacts& original) {
  return ::fchmod(static_cast<int>(handle_), static_cast<mode_t>(original.permissions & 0600)) == 0;
}

LockTry OpenFile::TryLock() {
  if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return LockTry::Locked;
  return errno == EWOULDBLOCK || errno == EINTR ? LockTry::Busy : LockTry::Failed;
}

bool OpenFile::Close() {
  if (!IsOpen()) return true;
  const int fd = static_cast<int>(handle_);
  handle_ = kNone;
  return ::close(fd) == 0;
}

bool MoveOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

Removal Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return Removal::Removed;
  return errno == ENOENT ? Removal::Missing : Removal::Failed;
}

void MakeNamesDurable(const std::string& folder) {
  const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(entries);
  return names;
}

}  // namespace os::platform
