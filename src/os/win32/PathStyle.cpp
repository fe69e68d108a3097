// SPDX-License-Identifier: GPL-3.0-or-later
// Windows builds take paths apart by Windows' rules: drives, shares and both separators.
#include "os/Paths.h"

namespace os {

PathStyle NativePathStyle() { return PathStyle::Windows; }

}  // namespace os
