// SPDX-License-Identifier: GPL-3.0-or-later
// Where the profile file beside the program is kept: as Windows keeps the files that an older
// program writes under its program folder in a store of each user's own.
//
// A copy of the program in a folder of its own (a build folder, an unpacked archive) keeps the
// file beside itself. An installed copy keeps each user's file, root's included, in
// $XDG_CONFIG_HOME/NAME/NAME.ini (~/.config when the variable is unset), NAME being the file's
// name without its extension; until that file exists, reads find the site's defaults, the first
// NAME/NAME.ini of the folders in $XDG_CONFIG_DIRS (/etc/xdg when unset), and the first write
// starts from their text (from nothing, where they cannot be read). A file beside an installed
// copy is neither read nor written.
//
// A relative $XDG_CONFIG_HOME or $HOME counts as unset, as the file would follow the working
// folder; without either, the home that the user database gives counts.
//
// What tells an installed copy is what its installation lays down: the file
// DATADIR/NAME/installed, where DATADIR is the installation's data folder (share) beside the
// executable's (bin); on Windows also the folder it lies in: one under Program Files, which
// Windows keeps programs from writing into. Every other file is itself. On Windows the folders
// are %APPDATA%\Name\NAME.ini and %ProgramData%\Name\NAME.ini, Name capitalised.
#pragma once

#include <optional>
#include <string>

namespace os {

// Where the profile functions keep the file at `path` for this user; empty for an installed
// copy's file when no absolute home folder is known, where nothing is kept: reads find the
// site's defaults, and writes fail.
std::string ProfileStore(const std::string& path);

// The site's defaults that reads of the file at `path` find until the user's own file exists;
// nullopt when there are none, or when `path` is kept where it is.
std::optional<std::string> ProfileSiteDefaults(const std::string& path);

}  // namespace os
