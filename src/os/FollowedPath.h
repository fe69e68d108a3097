// SPDX-License-Identifier: GPL-3.0-or-later
// The file that a settings path names once its symbolic links are followed, where the caller
// may follow them.
#pragma once

#include <optional>
#include <string>

namespace os {

// `path` with every symbolic link in it followed, as an absolute path without links; a link
// whose target is missing gives that target, so that a write makes it and the link stays.
// nullopt where a link may not be followed, or where links go round in circles:
// - root follows only links of its own, so that no other user can lead its writes to a file
//   that only root may write (the harm that the kernel's protected_symlinks rule guards
//   against in sticky folders, here in every folder);
// - another user follows a link of someone else's only where the kernel's rule allows it:
//   not in a sticky folder that all may write, unless the link is the folder owner's.
std::optional<std::string> FollowedPath(const std::string& path);

}  // namespace os
