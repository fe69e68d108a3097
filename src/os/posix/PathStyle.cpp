// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX builds take paths apart by POSIX's rules.
#include "os/Paths.h"

namespace os {

PathStyle NativePathStyle() { return PathStyle::Posix; }

}  // namespace os
