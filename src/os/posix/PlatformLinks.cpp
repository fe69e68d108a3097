// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links read with lstat and readlink, with the kernel's protected_symlinks rule applied
// to every folder.
#include "PlatformLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os/Paths.h"

namespace os::platform {
namespace {

bool MayFollow(const struct stat& link, const std::string& folder) {
  const uid_t follower = ::geteuid();
  if (link.st_uid == follower) return true;
  if (follower == 0) return false;
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0) return false;
  const bool stickyAndOpenToAll = (folderStatus.st_mode & S_ISVTX) && (folderStatus.st_mode & S_IWOTH);
  return !stickyAndOpenToAll || folderStatus.st_uid == link.st_uid;
}

std::optional<std::string> ReadLink(const std::string& path) {
  std::vector<char> target(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) return std::string(target.data(), length);
    target.resize(target.size() * 2);
  }
}

}  // namespace

int MostLinksInOnePath() { return 40; }

// The working folder, as getcwd gives it, holds no link.
std::optional<WalkStart> WalkStartOf(const std::string& path) {
  WalkStart start{"/", ComponentsOf(path)};
  if (!IsAbsolutePath(path)) {
    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size())) return std::nullopt;
    start.folder = cwd.data();
  }
  return start;
}

PathEntry EntryAt(const std::string& path, const std::string& folder) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0)
    return {errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Unknown, {}, false};
  if (!S_ISLNK(status.st_mode)) return {EntryKind::NotALink, {}, false};
  auto target = ReadLink(path);
  if (!target || target->empty()) return {EntryKind::Unknown, {}, false};
  return {EntryKind::Link, std::move(*target), MayFollow(status, folder)};
}

}  // namespace os::platform
