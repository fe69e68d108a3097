// SPDX-License-Identifier: GPL-3.0-or-later
// The nine skin images of the main window, drawn from code: the background and the images the
// window copies over it for pressed keys and lit lamps.
#pragma once

#include <string_view>
#include <vector>

#include "Raster.h"
#include "SkinLayout.h"

namespace skin {

struct SkinImage {
  std::string_view name;  // the resource name
  Place place;            // where the window draws it
  Raster picture;
};

// In the order the window loads them: PENDU, OFF_UP, OFF_DOWN, PAUSE_UP, PAUSE_DOWN,
// GREEN_OFF, GREEN_ON, RED_OFF, RED_ON.
std::vector<SkinImage> DrawSkinImages();

const SkinImage& FindImage(const std::vector<SkinImage>& images, std::string_view name);

// The window as it shows the images: the background, PAUSE pressed if asked, and the lamps.
Raster ComposeWindow(const std::vector<SkinImage>& images, bool pausePressed, bool lampsLit);

}  // namespace skin
