// SPDX-License-Identifier: GPL-3.0-or-later
// Where users' and the site's configuration lives, from the platform (posix/, win32/).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace os::platform {

// The user's configuration folder ($XDG_CONFIG_HOME, ~/.config; %APPDATA%): always absolute,
// nullopt where no absolute one is known, since a relative one would follow the working folder.
std::optional<std::string> UserConfigurationHome();

// The site's configuration folders, most important first ($XDG_CONFIG_DIRS, /etc/xdg;
// %ProgramData%): absolute ones only, and at least one.
std::vector<std::string> SiteConfigurationFolders();

// The folders that the system installs programs into (%ProgramFiles%, and %ProgramFiles(x86)%),
// whose programs the system keeps from writing beside themselves: a copy there is installed.
// None on POSIX, where what an installation lays down tells an installed copy.
std::vector<std::string> InstalledProgramsFolders();

// The name of the program's own folder among users' and the site's configuration folders,
// for a program named `name`: `name` itself on POSIX ("pendulix"), capitalised on Windows
// ("Pendulix"), as each platform's programs name theirs.
std::string ConfigurationFolderName(const std::string& name);

// Makes each missing folder on the way to `folder` (absolute), private to the user. One made by
// the administrator for another user goes to whoever owns the folder above it.
void MakeUserFolders(const std::string& folder);

}  // namespace os::platform
