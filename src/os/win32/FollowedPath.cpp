// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links and junctions followed one component at a time. Windows has no sticky
// folders; an elevated process follows only links that an administrator made, so that no user
// can lead its writes to a file that only administrators may write.
#include "FollowedPath.h"

#include <deque>
#include <vector>

#include "PlatformFiles.h"
#include "os/Paths.h"
#include "win32/Links.h"
#include "win32/WideText.h"

namespace os {
namespace {

// As many as Windows follows in one path.
constexpr int kMostLinks = 63;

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
  if (!platform::RunsAsAdministrator()) return true;
  const std::string owner = platform::FactsOf(link, platform::LastLink::Kept).owner;
  constexpr const char* kAdministrators = "S-1-5-32-544";
  constexpr const char* kSystem = "S-1-5-18";
  return owner == platform::CallingUser() || owner == kAdministrators || owner == kSystem;
}

}  // namespace

std::optional<std::string> FollowedPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const auto absolute = AbsolutePath(path);
  if (!absolute) return std::nullopt;
  std::string resolved(RootOf(*absolute));
  const std::vector<std::string> components = ComponentsOf(*absolute);
  std::deque<std::string> rest(components.begin(), components.end());
  int links = 0;
  bool missing = false;  // past a component that is not there, nothing more is looked up
  while (!rest.empty()) {
    std::string component = std::move(rest.front());
    rest.pop_front();
    if (component == ".") continue;
    // What is resolved so far holds no link: its parent is its folder as text.
    if (component == ".." && !missing) {
      resolved = FolderOf(resolved);
      continue;
    }
    const std::string candidate = JoinPath(resolved, component);
    if (missing) {
      resolved = candidate;
      continue;
    }
    const HANDLE handle = win32::OpenKeepingLink(win32::SystemPath(candidate), FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return std::nullopt;
      missing = true;
      resolved = candidate;
      continue;
    }
    const bool link = win32::IsLink(handle);
    const auto target = link ? win32::TargetOf(handle) : std::nullopt;
    CloseHandle(handle);
    // A mount point that names a volume by its GUID is a folder of this path, as on POSIX.
    if (!link || !target) {
      resolved = candidate;
      continue;
    }
    if (++links > kMostLinks || !MayFollow(candidate)) return std::nullopt;
    // The target from the link's folder, and the whole walked again from its root.
    const std::string next = JoinPath(resolved, target->path);
    std::vector<std::string> nextComponents = ComponentsOf(next);
    rest.insert(rest.begin(), nextComponents.begin(), nextComponents.end());
    resolved = std::string(RootOf(next));
  }
  return resolved;
}

}  // namespace os
