// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory RGB picture that the skin art is painted into: 0x00RRGGBB pixels, top row
// first, with the few operations the painters need (blending, cropping, pasting).
#pragma once

#include <cstdint>
#include <vector>

namespace skin {

using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(int red, int green, int blue) {
  return static_cast<Rgb>(red) << 16 | static_cast<Rgb>(green) << 8 | static_cast<Rgb>(blue);
}
constexpr int Red(Rgb colour) { return static_cast<int>(colour >> 16 & 0xFF); }
constexpr int Green(Rgb colour) { return static_cast<int>(colour >> 8 & 0xFF); }
constexpr int Blue(Rgb colour) { return static_cast<int>(colour & 0xFF); }

// A level on the 0..255 scale, rounded and clamped; painters compute levels as doubles.
int Level(double value);
Rgb Grey(double level);
Rgb Colour(double red, double green, double blue);
// `amount` 0 keeps `under`, 1 gives `over`.
Rgb Mix(Rgb under, Rgb over, double amount);
// Multiplies every channel: below 1 darkens, above 1 brightens.
Rgb Scale(Rgb colour, double factor);

class Raster {
 public:
  Raster(int width, int height, Rgb fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<Rgb>& Pixels() const { return pixels_; }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb At(int x, int y) const { return pixels_[Index(x, y)]; }
  // Points outside the picture are ignored, so painters may overshoot its edges.
  void Set(int x, int y, Rgb colour);
  void Blend(int x, int y, Rgb colour, double amount);

  Raster Crop(int left, int top, int width, int height) const;
  void Paste(const Raster& picture, int left, int top);

  bool operator==(const Raster&) const = default;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

}  // namespace skin
