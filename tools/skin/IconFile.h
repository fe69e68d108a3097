// SPDX-License-Identifier: GPL-3.0-or-later
// Writes icon images as an .ico file: a directory of entries, then for each image a
// BITMAPINFOHEADER of double height, the 16-colour palette, the 4-bit colour rows and the
// 1-bit mask rows (set where the desktop shows through), all bottom-up.
#pragma once

#include <vector>

#include "DibFile.h"
#include "IconArt.h"

namespace skin {

Bytes EncodeIconFile(const std::vector<IconImage>& images);

}  // namespace skin
