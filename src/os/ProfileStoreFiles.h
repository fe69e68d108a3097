// SPDX-License-Identifier: GPL-3.0-or-later
// Which file the profile functions read and write for a profile file (os/ProfileStore.h).
#pragma once

#include <string>

namespace os::detail {

// The file that holds the profile's text now: `path` where it is kept as it is; else the
// user's own once it exists, and the site's defaults until then (if the site has any).
std::string ProfileFileToRead(const std::string& path);
// The file that a write goes to; a missing folder of the user's store is made first.
std::string ProfileFileToWrite(const std::string& path);

}  // namespace os::detail
