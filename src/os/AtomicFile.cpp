#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileIo.h"
#include "TemporaryFiles.h"

namespace os {
namespace {

std::string JournalOf(const std::string& resolvedPath) { return resolvedPath + ".journal"; }

bool IsSettingsFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= kLargestSettingsFile;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file itself, looked at before it is opened (a FIFO or a device may block the open, or
// never end) and again once open, in case it was swapped meanwhile.
FileRead ReadSettingsFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  if (!IsSettingsFile(before)) return FileRead::Failed;
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  struct stat opened {};
  bool done = ::fstat(fd, &opened) == 0 && IsSettingsFile(opened) && SameFile(before, opened);
  char chunk[8192];
  while (done) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      done = errno == EINTR;
      continue;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    done = bytes.size() <= kLargestSettingsFile;
  }
  ::close(fd);
  if (!done) bytes.clear();
  return done ? FileRead::Done : FileRead::Failed;
}

// Read-only for the caller, or marked read-only for everybody (root passes the first test).
bool IsReadOnly(const std::string& path, const struct stat& status) {
  return ::access(path.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0;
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

// `temporaryPath` holds `bytes`, flushed; `status` is the file's as it was checked.
bool WriteInPlace(const std::string& path, const struct stat& status, const std::string& temporaryPath,
                  std::string_view bytes) {
  const std::string journal = JournalOf(path);
  if (::rename(temporaryPath.c_str(), journal.c_str()) != 0) return Discard(temporaryPath);
  SyncFolder(FolderOf(path));

  const int fd = OpenRetrying(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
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

FileRead ReadWholeFile(const std::string& path, std::string& bytes) {
  const FileRead file = ReadSettingsFile(path, bytes);
  if (file == FileRead::Missing) return file;
  std::string journal;
  if (ReadSettingsFile(JournalOf(ResolvedPath(path)), journal) != FileRead::Done) return file;
  bytes = std::move(journal);
  return FileRead::Done;
}

bool ReplaceFileAtomically(const std::string& requestedPath, std::string_view bytes) {
  const std::string path = ResolvedPath(requestedPath);
  const std::string folder = FolderOf(path);

  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
      IsReadOnly(folder, folderStatus))
    return false;
  struct stat fileStatus {};
  const bool exists = ::stat(path.c_str(), &fileStatus) == 0;
  if (exists && (!S_ISREG(fileStatus.st_mode) || IsReadOnly(path, fileStatus))) return false;

  std::string temporaryPath;
  const int fd = CreateTemporaryBeside(path, temporaryPath);
  if (fd < 0) return false;
  bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  bool inPlace = false;
  if (written && exists) {
    // Owner and group first: giving a file away clears its set-id bits.
    inPlace = fileStatus.st_nlink > 1 || ::fchown(fd, fileStatus.st_uid, fileStatus.st_gid) != 0;
    written = ::fchmod(fd, fileStatus.st_mode & 07777) == 0;
  } else if (written && ::geteuid() == 0) {
    // A first write by root (a run with sudo) leaves the new file to whoever owns its folder.
    (void)::fchown(fd, folderStatus.st_uid, folderStatus.st_gid);
  }
  if (::close(fd) != 0) written = false;
  if (!written) return Discard(temporaryPath);
  return inPlace ? WriteInPlace(path, fileStatus, temporaryPath, bytes) : RenameOver(path, temporaryPath);
}

}  // namespace os
