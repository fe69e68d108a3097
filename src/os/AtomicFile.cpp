// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "FileIo.h"
#include "FollowedPath.h"
#include "Journal.h"
#include "TemporaryFiles.h"
#include "os/Paths.h"

namespace os {
namespace {

// Content and its closing line; a larger file is nobody's journal.
constexpr std::size_t kLargestJournal = kLargestSettingsFile + 128;

std::string JournalOf(const std::string& resolvedPath) { return resolvedPath + ".journal"; }

bool IsRegularOfAtMost(const struct stat& status, std::size_t largest) {
  return S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= largest;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file of at most `largest` bytes at `path`, which holds no link: looked at before it
// is opened (a FIFO or a device may block the open, or never end) and again once open, in case
// it was swapped meanwhile. `opened` gets its status.
FileRead ReadRegularFile(const std::string& path, std::size_t largest, std::string& bytes, struct stat& opened) {
  bytes.clear();
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  if (!IsRegularOfAtMost(before, largest)) return FileRead::Failed;
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  bool done = ::fstat(fd, &opened) == 0 && IsRegularOfAtMost(opened, largest) && SameFile(before, opened);
  char chunk[8192];
  while (done) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      done = errno == EINTR;
      continue;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    done = bytes.size() <= largest;
  }
  ::close(fd);
  if (!done) bytes.clear();
  return done ? FileRead::Done : FileRead::Failed;
}

// The content of the journal beside the file, when it is a write's own complete record: a
// regular file, not reached through a link, made by the file's owner or by the reader (who then
// reads back only what they wrote). Anything else there is no journal, and is passed over.
std::optional<std::string> TrustedJournal(const std::string& resolvedPath, const struct stat& file) {
  std::string record;
  struct stat journal {};
  if (ReadRegularFile(JournalOf(resolvedPath), kLargestJournal, record, journal) != FileRead::Done) return std::nullopt;
  if (journal.st_uid != file.st_uid && journal.st_uid != ::geteuid()) return std::nullopt;
  return JournalContent(record);
}

// Read-only for the caller, or marked read-only for everybody (root passes the first test).
bool IsReadOnly(const std::string& path, const struct stat& status) {
  return ::access(path.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0;
}

// Extended attributes (an ACL among them) belong to the file: a new file would not have them.
bool HasExtendedAttributes(const std::string& path) { return ::llistxattr(path.c_str(), nullptr, 0) > 0; }

// What stands at the journal's name must go when the file is written: a folder cannot, and
// neither can another user's file in a sticky folder that is not the caller's.
bool JournalNameIsFree(const std::string& journal, const struct stat& folder) {
  struct stat status {};
  if (::lstat(journal.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) return false;
  const uid_t caller = ::geteuid();
  return !(folder.st_mode & S_ISVTX) || caller == 0 || status.st_uid == caller || folder.st_uid == caller;
}

bool Discard(const std::string& temporaryPath) {
  ::unlink(temporaryPath.c_str());
  return false;
}

bool RenameOver(const std::string& path, const std::string& temporaryPath) {
  if (::rename(temporaryPath.c_str(), path.c_str()) != 0) return Discard(temporaryPath);
  // A journal of an earlier write in place, cut short, is older than this content now: readers
  // must not take it any more.
  const bool journalGone = ::unlink(JournalOf(path).c_str()) == 0 || errno == ENOENT;
  SyncFolder(FolderOf(path));
  return journalGone;
}

// `temporaryPath` holds the journal of `bytes`, flushed; `status` is the file's as it was checked.
bool WriteInPlace(const std::string& path, const struct stat& status, const std::string& temporaryPath,
                  std::string_view bytes) {
  const std::string journal = JournalOf(path);
  if (::rename(temporaryPath.c_str(), journal.c_str()) != 0) return Discard(temporaryPath);
  SyncFolder(FolderOf(path));

  const int fd = OpenRetrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  struct stat opened {};
  // Room first: a full disk then stops the write before the file is touched.
  const bool ready = fd >= 0 && ::fstat(fd, &opened) == 0 && SameFile(status, opened) && S_ISREG(opened.st_mode) &&
                     (bytes.size() <= static_cast<std::size_t>(opened.st_size) ||
                      ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size())) == 0);
  if (!ready) {
    if (fd >= 0) ::close(fd);
    return Discard(journal);
  }
  bool written = ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
                 ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) written = false;
  // Cut short, the file may be torn: the journal stays, and readers take the content from it.
  if (!written) return false;
  ::unlink(journal.c_str());
  SyncFolder(FolderOf(path));
  return true;
}

}  // namespace

FileRead ReadWholeFile(const std::string& requestedPath, std::string& bytes) {
  bytes.clear();
  const auto path = FollowedPath(requestedPath);
  if (!path) return FileRead::Failed;
  struct stat status {};
  const FileRead file = ReadRegularFile(*path, kLargestSettingsFile, bytes, status);
  if (file != FileRead::Done) {
    // A file too large or swapped may still be one that a write in place was cut short in.
    if (file == FileRead::Missing || ::lstat(path->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return file;
  }
  if (auto journal = TrustedJournal(*path, status)) {
    bytes = std::move(*journal);
    return FileRead::Done;
  }
  return file;
}

bool ReplaceFileAtomically(const std::string& requestedPath, std::string_view bytes) {
  // Its reader would refuse it, and the settings it holds would be lost at the next start.
  if (bytes.size() > kLargestSettingsFile) return false;
  const auto followed = FollowedPath(requestedPath);
  if (!followed) return false;
  const std::string& path = *followed;
  const std::string folder = FolderOf(path);

  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
      IsReadOnly(folder, folderStatus))
    return false;
  struct stat fileStatus {};
  const bool exists = ::lstat(path.c_str(), &fileStatus) == 0;
  if (exists && (!S_ISREG(fileStatus.st_mode) || IsReadOnly(path, fileStatus))) return false;
  if (!JournalNameIsFree(JournalOf(path), folderStatus)) return false;

  std::string temporaryPath;
  const int fd = CreateTemporaryBeside(path, temporaryPath);
  if (fd < 0) return false;
  bool written = true;
  bool inPlace = false;
  if (exists) {
    // Owner and group first: giving a file away clears its set-id bits. The replacement must
    // be the old file's equal; where it cannot be, the file is written in place, and this is
    // its journal, the owner's where the caller can make it so.
    const bool givenAway = ::fchown(fd, fileStatus.st_uid, fileStatus.st_gid) == 0;
    inPlace = !givenAway || fileStatus.st_nlink > 1 || HasExtendedAttributes(path);
    written = ::fchmod(fd, inPlace ? fileStatus.st_mode & 0600 : fileStatus.st_mode & 07777) == 0;
  } else if (::geteuid() == 0) {
    // A first write by root (a run with sudo) leaves the new file to whoever owns its folder;
    // where it cannot, the file stays root's, which is no reason not to write it.
    if (::fchown(fd, folderStatus.st_uid, folderStatus.st_gid) != 0) written = true;
  }
  const std::string content = inPlace ? JournalRecord(bytes) : std::string(bytes);
  written = written && WriteAll(fd, content) && ::fsync(fd) == 0;
  if (::close(fd) != 0) written = false;
  if (!written) return Discard(temporaryPath);
  return inPlace ? WriteInPlace(path, fileStatus, temporaryPath, bytes) : RenameOver(path, temporaryPath);
}

}  // namespace os
