// SPDX-License-Identifier: GPL-3.0-or-later
// The settings files' file system on Windows: handles from CreateFileW that share reading,
// writing and deletion (so that a replacement over an open file works) and never follow a
// reparse point at the path's end, GetFileInformationByHandle's facts, owners as SID strings,
// FlushFileBuffers, MoveFileExW with write-through, LockFileEx, and what a replacement would
// lose: more than one name (counted by AtomicFile), an ACL other than a new file's, streams
// beside its data.
#include "PlatformFiles.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <memory>

#include "os/Paths.h"
#include "win32/Links.h"
#include "win32/WideText.h"

namespace os::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a replacement takes from the file it replaces.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

enum class AtTheEnd { Link, Followed, NewFile };

// A folder opens only with backup semantics.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition, AtTheEnd atTheEnd = AtTheEnd::Link) {
  const std::wstring systemPath = win32::SystemPath(path);
  if (atTheEnd == AtTheEnd::Link) return win32::OpenKeepingLink(systemPath, access, disposition);
  const DWORD flags = atTheEnd == AtTheEnd::Followed ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  return CreateFileW(systemPath.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

OpenFailure FailureOf(DWORD error) {
  if (IsMissing(error)) return OpenFailure::Missing;
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return OpenFailure::Exists;
  return OpenFailure::Other;
}

FileFacts NothingKnownBut(FileKind kind) {
  FileFacts facts;
  facts.kind = kind;
  return facts;
}

std::string SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
  std::string narrow = win32::Narrow(text);
  LocalFree(text);
  return narrow;
}

void AddOwnersOf(HANDLE handle, FileFacts& facts) {
  PSID owner = nullptr;
  PSID group = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &owner,
                      &group, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  facts.owner = SidText(owner);
  facts.group = SidText(group);
  LocalFree(descriptor);
}

FileFacts FactsFrom(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    // A device or a pipe: no file system's file.
    return NothingKnownBut(GetFileType(handle) == FILE_TYPE_DISK ? FileKind::Unknown : FileKind::Other);
  }
  FileFacts facts;
  const DWORD attributes = information.dwFileAttributes;
  if (win32::IsLink(handle)) {
    facts.kind = FileKind::Link;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    facts.kind = FileKind::Folder;
  } else {
    facts.kind = GetFileType(handle) == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
  }
  facts.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  facts.identity = {information.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  facts.links = information.nNumberOfLinks;
  facts.permissions = attributes;
  AddOwnersOf(handle, facts);
  return facts;
}

struct Opened {
  std::intptr_t handle;
  OpenFailure failure;
};

// A reparse point is a link, and a device or a pipe could block: an open that finds either
// gives it back.
Opened Checked(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return {-1, FailureOf(GetLastError())};
  BY_HANDLE_FILE_INFORMATION information{};
  const bool isFile = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) &&
                      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !win32::IsLink(handle);
  if (!isFile) {
    CloseHandle(handle);
    return {-1, OpenFailure::Other};
  }
  return {reinterpret_cast<std::intptr_t>(handle), OpenFailure::None};
}

// The user the process runs as: the owner of the files it makes, unless it runs elevated (then
// the Administrators group owns them).
std::string TokenUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  ScopedHandle tokenHandle(token);
  DWORD size = 0;
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  auto buffer = std::make_unique<unsigned char[]>(size);
  if (!GetTokenInformation(token, ::TokenUser, buffer.get(), size, &size)) return {};
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid);
}

struct Dacl {
  PACL list = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  bool known = false;

  explicit Dacl(HANDLE file) {
    DWORD revision = 0;
    known = GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                            &descriptor) == ERROR_SUCCESS &&
            GetSecurityDescriptorControl(descriptor, &control, &revision);
  }
  ~Dacl() { LocalFree(descriptor); }
  Dacl(const Dacl&) = delete;
  Dacl& operator=(const Dacl&) = delete;
};

// The same entries in the same order, and the same protection from inheritance.
bool SameDacl(const Dacl& a, const Dacl& b) {
  if ((a.control & SE_DACL_PROTECTED) != (b.control & SE_DACL_PROTECTED)) return false;
  if (!a.list || !b.list) return !a.list && !b.list;
  if (a.list->AceCount != b.list->AceCount) return false;
  for (DWORD i = 0; i < a.list->AceCount; ++i) {
    void* first = nullptr;
    void* second = nullptr;
    if (!GetAce(a.list, i, &first) || !GetAce(b.list, i, &second)) return false;
    const WORD size = static_cast<ACE_HEADER*>(first)->AceSize;
    if (size != static_cast<ACE_HEADER*>(second)->AceSize || std::memcmp(first, second, size) != 0) return false;
  }
  return true;
}

// Alternate data streams beside the unnamed one ("file:Zone.Identifier:$DATA").
bool HasOtherStreams(const std::string& path) {
  WIN32_FIND_STREAM_DATA stream{};
  HANDLE streams = FindFirstStreamW(win32::SystemPath(path).c_str(), FindStreamInfoStandard, &stream, 0);
  if (streams == INVALID_HANDLE_VALUE) return false;
  bool others = false;
  do others = std::wstring_view(stream.cStreamName) != L"::$DATA";
  while (!others && FindNextStreamW(streams, &stream));
  FindClose(streams);
  return others;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool SetSize(HANDLE handle, std::uint64_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

}  // namespace

FileFacts FactsOf(const std::string& path, LastLink lastLink) {
  const AtTheEnd atTheEnd = lastLink == LastLink::Kept ? AtTheEnd::Link : AtTheEnd::Followed;
  HANDLE handle = Open(path, FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING, atTheEnd);
  // Where the ACL keeps the owner from us, the rest is still known.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    handle = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, atTheEnd);
  if (handle == INVALID_HANDLE_VALUE)
    return NothingKnownBut(IsMissing(GetLastError()) ? FileKind::Missing : FileKind::Unknown);
  ScopedHandle file(handle);
  return FactsFrom(handle);
}

// A folder's read-only attribute means nothing to Windows (the shell uses it for its own
// ends), so for a folder only its ACL counts: whether it lets the caller add a file.
bool IsReadOnly(const std::string& path, const FileFacts& facts) {
  const bool folder = facts.kind == FileKind::Folder;
  if (!folder && (facts.permissions & FILE_ATTRIBUTE_READONLY)) return true;
  ScopedHandle probe(folder ? Open(path, FILE_ADD_FILE, OPEN_EXISTING, AtTheEnd::Followed)
                            : Open(path, FILE_WRITE_DATA, OPEN_EXISTING));
  if (probe.IsOpen()) return false;
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

// The replacement's ACL is what the folder gives a new file; the file's differs where an entry
// was set on it, or where it inherits nothing.
bool ReplacingLosesAttributes(const std::string& path, const OpenFile& replacement) {
  ScopedHandle file(Open(path, READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING));
  if (!file.IsOpen() || !replacement.IsOpen()) return false;
  const Dacl original(file.Get());
  const Dacl replacing(HandleOf(replacement.handle_));
  return (original.known && replacing.known && !SameDacl(original, replacing)) || HasOtherStreams(path);
}

// Windows has no sticky folders: whoever may delete what is there may take the name.
bool MayTakeName(const std::string& path, const FileFacts& /*folder*/) {
  const FileFacts there = FactsOf(path, LastLink::Kept);
  if (there.kind == FileKind::Missing) return true;
  if (there.kind == FileKind::Folder) return false;
  ScopedHandle removable(Open(path, DELETE, OPEN_EXISTING));
  return removable.IsOpen() || GetLastError() == ERROR_SHARING_VIOLATION;
}

// An elevated token: its holder may take ownership and restore files as anyone.
bool RunsAsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  ScopedHandle tokenHandle(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
}

std::string CallingUser() {
  static const std::string user = TokenUser();
  return user;
}

OpenFile OpenFile::ToRead(const std::string& path) {
  const Opened opened = Checked(Open(path, GENERIC_READ | READ_CONTROL, OPEN_EXISTING));
  return OpenFile(opened.handle, opened.failure);
}

OpenFile OpenFile::ToWrite(const std::string& path) {
  const Opened opened = Checked(Open(path, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, OPEN_EXISTING));
  return OpenFile(opened.handle, opened.failure);
}

OpenFile OpenFile::CreateNew(const std::string& path) {
  const Opened opened =
      Checked(Open(path, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, CREATE_NEW, AtTheEnd::NewFile));
  return OpenFile(opened.handle, opened.failure);
}

// The holder before us removes the lock file as it lets go; until its handle is closed the
// name is still taken, and an open is refused as if access were denied: tried again a moment.
OpenFile OpenFile::ToLock(const std::string& path) {
  constexpr int kAttempts = 20;
  for (int attempt = 1;; ++attempt) {
    const HANDLE handle = Open(path, GENERIC_READ | READ_CONTROL, OPEN_ALWAYS);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED || attempt == kAttempts) {
      const Opened opened = Checked(handle);
      return OpenFile(opened.handle, opened.failure);
    }
    Sleep(5);
  }
}

FileFacts OpenFile::Facts() const {
  if (!IsOpen()) return NothingKnownBut(FileKind::Unknown);
  return FactsFrom(HandleOf(handle_));
}

bool OpenFile::ReadAll(std::size_t largest, std::string& bytes) {
  char chunk[8192];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(HandleOf(handle_), chunk, sizeof chunk, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(chunk, got);
    if (bytes.size() > largest) return false;
  }
}

bool OpenFile::Write(std::string_view bytes) { return WriteAll(HandleOf(handle_), bytes); }

bool OpenFile::ReplaceContent(std::string_view bytes) {
  const HANDLE handle = HandleOf(handle_);
  const LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && WriteAll(handle, bytes) && SetEndOfFile(handle);
}

// The file grown to `size`, as posix_fallocate does: Windows gives the clusters then, or says
// the disk is full. ReplaceContent sets the size that stays.
bool OpenFile::Reserve(std::uint64_t size) {
  const HANDLE handle = HandleOf(handle_);
  LARGE_INTEGER position{};
  const LARGE_INTEGER none{};
  if (!SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return false;
  const bool reserved = SetSize(handle, size);
  return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && reserved;
}

bool OpenFile::Flush() { return FlushFileBuffers(HandleOf(handle_)); }

// A new file is the caller's. Giving it to someone else takes the restore privilege, which a
// process seldom holds enabled: where that fails, the file is written in place.
bool OpenFile::GiveOwnerOf(const FileFacts& original) {
  if (original.owner.empty()) return false;
  if (original.owner == Facts().owner) return true;
  PSID owner = nullptr;
  if (!ConvertStringSidToSidW(win32::Widen(original.owner).c_str(), &owner)) return false;
  ScopedHandle reopened(ReOpenFile(HandleOf(handle_), WRITE_OWNER, kShareAll, 0));
  const bool given = reopened.IsOpen() && SetSecurityInfo(reopened.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                                          owner, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  LocalFree(owner);
  return given;
}

// The ACL the new file inherited is the one the original inherited from the same folder (one of
// its own makes the write go in place): what is left are its attributes.
bool OpenFile::GiveAccessOf(const FileFacts& original) {
  FILE_BASIC_INFO basic{};
  const HANDLE handle = HandleOf(handle_);
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  const DWORD kept = original.permissions & kKeptAttributes;
  if ((basic.FileAttributes & kKeptAttributes) == kept) return true;
  basic.FileAttributes = (basic.FileAttributes & ~kKeptAttributes) | kept;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

// The journal: the owner's file, marked as nothing in particular.
bool OpenFile::GiveOwnersAccessOf(const FileFacts& /*original*/) { return true; }

LockTry OpenFile::TryLock() {
  OVERLAPPED whole{};
  if (LockFileEx(HandleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
    return LockTry::Locked;
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockTry::Busy : LockTry::Failed;
}

bool OpenFile::Close() {
  if (!IsOpen()) return true;
  const HANDLE handle = HandleOf(handle_);
  handle_ = kNone;
  return CloseHandle(handle);
}

// A reader that holds the file open without sharing its deletion (an editor, a virus scanner)
// refuses the replacement for a moment: tried again for about 100 ms.
bool MoveOver(const std::string& from, const std::string& to) {
  const std::wstring source = win32::SystemPath(from);
  const std::wstring target = win32::SystemPath(to);
  constexpr int kAttempts = 6;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == kAttempts) return false;
    Sleep(20);
  }
}

Removal Remove(const std::string& path) {
  if (DeleteFileW(win32::SystemPath(path).c_str())) return Removal::Removed;
  return IsMissing(GetLastError()) ? Removal::Missing : Removal::Failed;
}

// NTFS journals its names, and MoveFileExW wrote through: nothing is left to flush.
void MakeNamesDurable(const std::string& /*folder*/) {}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = win32::SystemPath(JoinPath(folder, "*"));
  HANDLE entries = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (entries == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(win32::Narrow(name));
  } while (FindNextFileW(entries, &entry));
  FindClose(entries);
  return names;
}

}  // namespace os::platform
