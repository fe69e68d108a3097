// SPDX-License-Identifier: GPL-3.0-or-later
// Who the program is to the desktop beyond its windows' titles: the name its sound and MIDI
// connections show and its own lines on stderr begin with, and the icon its windows show.
// The application names them; the backends read them.
#pragma once

#include <string>

namespace os {

// Set before the first device opens; until then the program goes by its file's name.
void SetApplicationName(std::string name);
std::string ApplicationName();

// The icon group resource that the program's windows show; none until one is named.
void SetApplicationIcon(std::string resourceName);
std::string ApplicationIcon();

}  // namespace os
