// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links and junctions read from their reparse points. Windows has no sticky folders;
// an elevated process follows only links that an administrator made, so that no user can lead
// its writes to a file that only administrators may write.
#include "PlatformLinks.h"

#include "PlatformFiles.h"
#include "os/Paths.h"
#include "win32/Links.h"
#include "win32/WideText.h"

namespace os::platform {
namespace {

std::optional<std::string> AbsolutePath(const std::string& path) {
  const std::wstring wide = win32::Widen(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return std::nullopt;
  full.resize(written);
  return win32::Narrow(full);
}

bool MayFollow(const std::string& link) {
  if (!RunsAsAdministrator()) return true;
  const std::string owner = FactsOf(link, LastLink::Kept).owner;
  constexpr const char* kAdministrators = "S-1-5-32-544";
  constexpr const char* kSystem = "S-1-5-18";
  return owner == CallingUser() || owner == kAdministrators || owner == kSystem;
}

}  // namespace

int MostLinksInOnePath() { return 63; }

// The full path, relative to the current drive's or another drive's working folder, is walked
// from its root.
std::optional<WalkStart> WalkStartOf(const std::string& path) {
  const auto absolute = AbsolutePath(path);
  if (!absolute) return std::nullopt;
  return WalkStart{std::string(RootOf(*absolute)), ComponentsOf(*absolute)};
}

PathEntry EntryAt(const std::string& path, const std::string& /*folder*/) {
  const HANDLE handle = win32::OpenKeepingLink(win32::SystemPath(path), FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? EntryKind::Missing : EntryKind::Unknown, {}, false};
  }
  const bool link = win32::IsLink(handle);
  auto target = link ? win32::TargetOf(handle) : std::nullopt;
  CloseHandle(handle);
  // A mount point that names a volume by its GUID is a folder of this path, as on POSIX.
  if (!target) return {EntryKind::NotALink, {}, false};
  return {EntryKind::Link, std::move(target->path), MayFollow(path)};
}

}  // namespace os::platform
