// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links followed one component at a time, as the kernel would, with its
// protected_symlinks rule applied to every folder.
#include "FollowedPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "os/Paths.h"

namespace os {
namespace {

// As many as the kernel follows in one path.
constexpr int kMostLinks = 40;

std::deque<std::string> Components(const std::string& path) {
  const std::vector<std::string> components = ComponentsOf(path);
  return {components.begin(), components.end()};
}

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

std::optional<std::string> FollowedPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string resolved = "/";
  if (!IsAbsolutePath(path)) {
    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size())) return std::nullopt;
    resolved = cwd.data();
  }
  std::deque<std::string> rest = Components(path);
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
    struct stat status {};
    if (missing || ::lstat(candidate.c_str(), &status) != 0) {
      if (!missing && errno != ENOENT && errno != ENOTDIR) return std::nullopt;
      missing = true;
      resolved = candidate;
      continue;
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = candidate;
      continue;
    }
    if (++links > kMostLinks || !MayFollow(status, resolved)) return std::nullopt;
    const auto target = ReadLink(candidate);
    if (!target || target->empty()) return std::nullopt;
    if (IsAbsolutePath(*target)) resolved = "/";
    std::deque<std::string> targetComponents = Components(*target);
    rest.insert(rest.begin(), targetComponents.begin(), targetComponents.end());
  }
  return resolved;
}

}  // namespace os
