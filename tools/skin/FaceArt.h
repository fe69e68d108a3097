// SPDX-License-Identifier: GPL-3.0-or-later
// The window's face: the grey plate with its lit top and left edges, the title and the two
// labels beside the spin boxes. Keys and lamps are painted over it by their own painters.
#pragma once

#include "Raster.h"

namespace skin {

// The plain plate at a point, before the lit edge and any lettering.
double PlateLevel(int x, int y);

Raster PaintFace();

}  // namespace skin
