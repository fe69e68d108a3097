// SPDX-License-Identifier: GPL-3.0-or-later
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace skin {

// Colour arithmetic and a bounds-checked pixel store. The colour helpers compute in doubles and
// pass their results through Level, so a channel cannot outgrow its byte and spill into its
// neighbour. Set and Blend drop points outside the picture, which lets Paste hang over an edge.
int Level(double value) { return static_cast<int>(std::clamp(std::lround(value), 0L, 255L)); }

Rgb Grey(double level) {
  const int value = Level(level);
  return MakeRgb(value, value, value);
}

Rgb Colour(double red, double green, double blue) { return MakeRgb(Level(red), Level(green), Level(blue)); }

Rgb Mix(Rgb under, Rgb over, double amount) {
  // Linear between the two: from 200 towards 100 by 0.25 gives 175.
  const auto channel = [amount](int a, int b) { return a + (b - a) * amount; };
  return Colour(channel(Red(under), Red(over)), channel(Green(under), Green(over)),
                channel(Blue(under), Blue(over)));
}

Rgb Scale(Rgb colour, double factor) {
  return Colour(Red(colour) * factor, Green(colour) * factor, Blue(colour) * factor);
}

Raster::Raster(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

void Raster::Set(int x, int y, Rgb colour) {
  if (Contains(x, y)) pixels_[Index(x, y)] = colour;
}

void Raster::Blend(int x, int y, Rgb colour, double amount) {
  if (Contains(x, y) && amount > 0) pixels_[Index(x, y)] = Mix(pixels_[Index(x, y)], colour, std::min(amount, 1.0));
}

// At does not check its point, so Contains must be asked first; parts of the crop beyond the
// source keep the default fill, black.
Raster Raster::Crop(int left, int top, int width, int height) const {
  Raster part(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Contains(left + x, top + y)) part.Set(x, y, At(left + x, top + y));
  return part;
}

void Raster::Paste(const Raster& picture, int left, int top) {
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) Set(left + x, top + y, picture.At(x, y));
}

}  // namespace skin
