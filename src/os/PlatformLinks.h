// SPDX-License-Identifier: GPL-3.0-or-later
// What the walk that follows a settings path's links (FollowedPath.cpp) needs of the platform
// (posix/, win32/): where the walk begins, and what one name on the way is.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace os::platform {

// As many links as the system itself follows in one path.
int MostLinksInOnePath();

// A folder that holds no link, and the names that `path` goes on with below it.
struct WalkStart {
  std::string folder;
  std::vector<std::string> names;
};

// nullopt where the system cannot say where a relative path starts.
std::optional<WalkStart> WalkStartOf(const std::string& path);

enum class EntryKind {
  Missing,
  NotALink,
  Link,
  Unknown,  // the system would not say what is there, or where a link points
};

struct PathEntry {
  EntryKind kind = EntryKind::Unknown;
  // A link's target as the link has it, never empty: absolute, rooted, or relative to the
  // link's folder.
  std::string target;
  // The caller may follow the link, given whose it is and where it lies (FollowedPath.h says
  // whose links are followed).
  bool mayFollow = false;
};

// What stands at `path`, a name in `folder` (which holds no link), a link at its end kept.
PathEntry EntryAt(const std::string& path, const std::string& folder);

}  // namespace os::platform
