// SPDX-License-Identifier: GPL-3.0-or-later
// Links followed one name at a time, as the system follows them, each asked of the platform
// (PlatformLinks.h) whether it may be followed.
#include "FollowedPath.h"

#include <deque>
#include <vector>

#include "PlatformLinks.h"
#include "os/Paths.h"

namespace os {

std::optional<std::string> FollowedPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  auto start = platform::WalkStartOf(path);
  if (!start) return std::nullopt;
  std::string resolved = std::move(start->folder);
  std::deque<std::string> rest(start->names.begin(), start->names.end());
  int links = 0;
  bool missing = false;  // past a name that is not there, nothing more is looked up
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
    const platform::PathEntry entry = platform::EntryAt(candidate, resolved);
    if (entry.kind == platform::EntryKind::Unknown) return std::nullopt;
    if (entry.kind != platform::EntryKind::Link) {
      missing = entry.kind == platform::EntryKind::Missing;
      resolved = candidate;
      continue;
    }
    if (++links > platform::MostLinksInOnePath() || !entry.mayFollow) return std::nullopt;
    // A target with a root ("/x", "C:\x", "\x" on the link's drive) is walked from that root;
    // another from the link's folder.
    std::vector<std::string> targetNames;
    if (RootOf(entry.target).empty()) {
      targetNames = ComponentsOf(entry.target);
    } else {
      const std::string target = JoinPath(resolved, entry.target);
      resolved = std::string(RootOf(target));
      targetNames = ComponentsOf(target);
    }
    rest.insert(rest.begin(), targetNames.begin(), targetNames.end());
  }
  return resolved;
}

}  // namespace os
