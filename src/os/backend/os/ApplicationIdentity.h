// SPDX-License-Identifier: GPL-3.0-or-later
// Who the program is, as a backend tells the desktop: the name that its sound stream, its MIDI
// client and its own lines on stderr go by, and the icon its windows show. The application
// names them (os/Identity.h); backends only read them. And where its executable lies, for what
// a copy carries beside it.
#pragma once

#include <optional>
#include <string>

#include "os/Icon.h"  // IconImage

namespace os {

// As os/Identity.h declares it: the name set by the application, else the program's file name.
std::string ApplicationName();

// The application's icon at `size` x `size` pixels, decoded from its icon resource; nullopt
// when it has named none or the resource holds no image of that size.
std::optional<IconImage> ApplicationIconImage(int size);

// The folder that holds the running executable, in UTF-8; empty when the system cannot say.
std::string ExecutableFolder();

}  // namespace os
