// SPDX-License-Identifier: GPL-3.0-or-later
// The two drawn keys, PAUSE and OFF: a raised key with a lit bevel, and the same key pressed in.
// Both painters work in window coordinates on a 59 x 29 place whose two leftmost columns and
// two top rows they leave alone.
#pragma once

#include <string_view>

#include "Raster.h"
#include "SkinLayout.h"

namespace skin {

// The word on a key and the column of the key image where it starts (set by eye, as F leaves
// its right side open); pressed, the word moves 1 right and 1 down.
struct KeyWord {
  std::string_view text;
  int left;
};

void PaintRaisedKey(Raster& picture, const Place& place, const KeyWord& word);
void PaintPressedKey(Raster& picture, const Place& place, const KeyWord& word);

}  // namespace skin
