// SPDX-License-Identifier: GPL-3.0-or-later
// What the settings files' code needs of the file system, from the platform (posix/, win32/):
// files opened without blocking and without following a link, what is known of a file, writes
// made durable, replacements and what a replacement would lose, locks, a folder's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os::platform {

enum class FileKind {
  Missing,
  Regular,
  Folder,
  Link,
  Other,    // a device, a FIFO, a socket ...
  Unknown,  // there may be something, but the system would not say what
};

// Tells one file from every other on the machine (a device and an inode; a volume and a file
// index).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileFacts {
  FileKind kind = FileKind::Missing;
  std::uint64_t size = 0;
  FileIdentity identity;
  // Names that lead to the same file.
  std::uint64_t links = 0;
  // The user and group it belongs to, as the platform writes them (a number, a SID).
  std::string owner;
  std::string group;
  // Who may do what, as the platform keeps it (POSIX: the mode's permission bits).
  std::uint32_t permissions = 0;

  bool Exists() const { return kind != FileKind::Missing && kind != FileKind::Unknown; }
};

// Whether a link that ends the path is followed to what it names.
enum class LastLink { Followed, Kept };

FileFacts FactsOf(const std::string& path, LastLink lastLink);

// Both name one file that is there.
inline bool SameFile(const FileFacts& a, const FileFacts& b) {
  return a.Exists() && b.Exists() && a.identity == b.identity;
}

// Read-only for the caller, or marked read-only for everybody.
bool IsReadOnly(const std::string& path, const FileFacts& facts);

class OpenFile;

// The file at `path` has something that `replacement`, a new file made beside it, lacks:
// extended attributes, an ACL among them.
bool ReplacingLosesAttributes(const std::string& path, const OpenFile& replacement);

// The caller may put a file of its own at `path` in `folder` (whose facts are given): nothing is
// there, or something the caller may remove that is no folder.
bool MayTakeName(const std::string& path, const FileFacts& folder);

// The caller acts for the system's administrator (root), whom ownership does not bind.
bool RunsAsAdministrator();

// The calling user, as FileFacts::owner writes users.
std::string CallingUser();

enum class OpenFailure { None, Missing, Exists, Other };
enum class LockTry { Locked, Busy, Failed };

// An open file, closed when the object goes. Never opened through a link at the path's end,
// and never in a way that could block (a FIFO, a device).
class OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile() { Close(); }
  OpenFile(OpenFile&& other) noexcept : handle_(other.handle_), failure_(other.failure_) { other.handle_ = kNone; }
  OpenFile& operator=(OpenFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      failure_ = other.failure_;
      other.handle_ = kNone;
    }
    return *this;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  static OpenFile ToRead(const std::string& path);
  // An existing file, to write over.
  static OpenFile ToWrite(const std::string& path);
  // A new file where nothing is yet (OpenFailure::Exists where something is).
  static OpenFile CreateNew(const std::string& path);
  // The file that a lock is taken on: opened for reading, made where it is missing, so that
  // one another user left serves as well.
  static OpenFile ToLock(const std::string& path);

  bool IsOpen() const { return handle_ != kNone; }
  explicit operator bool() const { return IsOpen(); }
  // Why the open failed.
  OpenFailure Failure() const { return failure_; }

  FileFacts Facts() const;

  // The rest of the file into `bytes`; false where it holds more than `largest` bytes.
  bool ReadAll(std::size_t largest, std::string& bytes);
  // All of `bytes` from where the last write ended.
  bool Write(std::string_view bytes);
  // The file holds `bytes` and nothing else.
  bool ReplaceContent(std::string_view bytes);
  // Room on the disk for `size` bytes, so that a full disk stops a write before it begins.
  bool Reserve(std::uint64_t size);
  // What was written is on the disk.
  bool Flush();

  // The owner and group of `original`; false where the caller cannot give them away.
  bool GiveOwnerOf(const FileFacts& original);
  // The permissions of `original`, or only those its owner has to read and write it.
  bool GiveAccessOf(const FileFacts& original);
  bool GiveOwnersAccessOf(const FileFacts& original);

  // An exclusive lock on the whole file, not waited for; it ends when the file is closed.
  LockTry TryLock();

  // False where what was written may not have reached the file.
  bool Close();

 private:
  friend bool ReplacingLosesAttributes(const std::string& path, const OpenFile& replacement);

  static constexpr std::intptr_t kNone = -1;
  OpenFile(std::intptr_t handle, OpenFailure failure) : handle_(handle), failure_(failure) {}

  std::intptr_t handle_ = kNone;  // a descriptor; a HANDLE
  OpenFailure failure_ = OpenFailure::None;
};

// Puts `from` in the place of `to` in one step, which readers never see half done.
bool MoveOver(const std::string& from, const std::string& to);

enum class Removal { Removed, Missing, Failed };
Removal Remove(const std::string& path);

// The names made and removed in `folder` so far reach the disk.
void MakeNamesDurable(const std::string& folder);

// The names of what is in `folder`, "." and ".." left out; none where it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder);

}  // namespace os::platform
