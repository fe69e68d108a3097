// SPDX-License-Identifier: GPL-3.0-or-later
// The two lamps: a well sunk into the plate with the shadow a ball casts, and a glass ball in
// it with a highlight at its upper left and a faint reflection at its lower right. The ball
// keeps inside the 17 x 17 square's inner 15 x 15, so its outer ring stays the plate's.
#pragma once

#include "Raster.h"
#include "SkinLayout.h"

namespace skin {

struct LampGlass {
  Rgb colour;   // the ball's own colour, seen at its centre
  bool lit;     // a lit ball glows from within and darkens less towards its rim
};

inline constexpr LampGlass kGreenOffGlass{MakeRgb(47, 91, 78), false};
inline constexpr LampGlass kGreenOnGlass{MakeRgb(136, 255, 33), true};
inline constexpr LampGlass kRedOffGlass{MakeRgb(91, 12, 32), false};
inline constexpr LampGlass kRedOnGlass{MakeRgb(255, 11, 47), true};

void PaintLampWell(Raster& picture, const Place& place);
void PaintLampBall(Raster& picture, const Place& place, const LampGlass& glass);

}  // namespace skin
