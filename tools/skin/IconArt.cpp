// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconArt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace skin {

// PaletteIndex and the indices in IconImage::colours count on this order, and EncodeImage writes
// the table into the icon file in the same order.
const std::array<Rgb, 16> kStandardPalette{
    MakeRgb(0, 0, 0),       MakeRgb(128, 0, 0),   MakeRgb(0, 128, 0),   MakeRgb(128, 128, 0),
    MakeRgb(0, 0, 128),     MakeRgb(128, 0, 128), MakeRgb(0, 128, 128), MakeRgb(192, 192, 192),
    MakeRgb(128, 128, 128), MakeRgb(255, 0, 0),   MakeRgb(0, 255, 0),   MakeRgb(255, 255, 0),
    MakeRgb(0, 0, 255),     MakeRgb(255, 0, 255), MakeRgb(0, 255, 255), MakeRgb(255, 255, 255),
};

namespace {

// Paints palette indices into an image it owns. The drawing methods all end in Dot, and a later
// call paints over an earlier one, so shapes are drawn back to front and Take comes last.
class IconPainter {
 public:
  explicit IconPainter(int size) {
    icon_.size = size;
    icon_.colours.assign(static_cast<std::size_t>(size * size), kBlack);
    icon_.opaque.assign(static_cast<std::size_t>(size * size), false);
  }

  void Dot(int x, int y, std::uint8_t colour) {
    // Points outside the image are dropped, so the other methods may run past its edges.
    if (x < 0 || y < 0 || x >= icon_.size || y >= icon_.size) return;
    icon_.colours[static_cast<std::size_t>(y * icon_.size + x)] = colour;
    // Painting makes a pixel opaque even in black; an untouched pixel is black too, but
    // transparent.
    icon_.opaque[static_cast<std::size_t>(y * icon_.size + x)] = true;
  }

  void Span(int left, int right, int y, std::uint8_t colour) {
    for (int x = left; x <= right; ++x) Dot(x, y, colour);
  }

  // A line with both end points, stepping along its longer axis.
  void Line(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    // At least 1, so a line whose two ends are the same point does not divide by zero.
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) {
      const auto along = [&](int from, int to) {
        // For the rod from (17, 22) to (26, 3) there are 19 steps: step 1 moves x by 9/19, which
        // rounds to 0, and gives (17, 21); step 2 moves it by 18/19, which rounds to 1, and gives
        // (18, 20).
        return from + static_cast<int>(std::lround(static_cast<double>(to - from) * i / steps));
      };
      Dot(along(x0, x1), along(y0, y1), colour);
    }
  }

  // A shape symmetric about the icon's middle, its half-width growing evenly from top to bottom.
  void Pyramid(int top, int bottom, double topHalfWidth, double bottomHalfWidth, std::uint8_t colour) {
    const double middle = icon_.size / 2.0;
    for (int y = top; y <= bottom; ++y) {
      // The divisor is at least 1, so a pyramid of a single row takes its top half-width instead
      // of dividing by zero.
      const double half = topHalfWidth + (bottomHalfWidth - topHalfWidth) * (y - top) / std::max(1, bottom - top);
      // The halves turn edges into the first and last pixel inside them: with the middle at 16 and
      // a half-width of 3, the edges 13 and 19 become pixels 13 to 18.
      Span(static_cast<int>(middle - half + 0.5), static_cast<int>(middle + half - 0.5), y, colour);
    }
  }

  // Squares of `cell` pixels, alternately red and black.
  void Chequer(int left, int top, int right, int bottom, int cell) {
    // Both ends are included, and cells are counted from the top left corner, whose cell is red.
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        Dot(x, y, ((x - left) / cell + (y - top) / cell) % 2 == 0 ? kRed : kBlack);
  }

  // Moves the picture out, so the painter is not to be used afterwards.
  IconImage Take() { return std::move(icon_); }

 private:
  IconImage icon_;
};

IconImage DrawLarge() {
  IconPainter icon(32);
  icon.Pyramid(2, 25, 3, 12, kMaroon);    // the case
  icon.Pyramid(5, 23, 1, 8.5, kBlack);   // its front
  for (int y = 7; y <= 20; ++y) {         // the scale behind the pendulum
    icon.Span(15, 16, y, kGrey);
    // The marks fall on rows 7, 10, 13, 16 and 19, one pixel wider than the scale on either side.
    if (y % 3 == 1) icon.Span(14, 17, y, kSilver);
  }
  icon.Line(17, 22, 26, 3, kGrey);        // the rod, swung out to the right, with its shade
  // The same line one pixel further left, painted second, so the grey one shows only along its
  // right side.
  icon.Line(16, 22, 25, 3, kSilver);
  icon.Span(18, 21, 15, kWhite);          // the weight on the rod
  icon.Span(18, 21, 16, kSilver);
  icon.Span(18, 21, 17, kGrey);
  icon.Span(14, 18, 22, kSilver);         // the pivot
  // Rows 26 to 29 make two rows of 13 squares; the black row below closes the base.
  icon.Chequer(3, 26, 28, 29, 2);         // the base
  icon.Span(3, 28, 30, kBlack);
  return icon.Take();
}

IconImage DrawSmall() {
  IconPainter icon(16);
  icon.Pyramid(1, 12, 1.5, 6, kMaroon);
  icon.Pyramid(3, 11, 0.5, 4, kBlack);
  icon.Span(7, 8, 5, kGrey);
  icon.Span(7, 8, 7, kGrey);
  icon.Line(8, 11, 13, 1, kSilver);
  icon.Span(9, 10, 8, kWhite);
  icon.Chequer(1, 13, 14, 14, 1);
  icon.Span(1, 14, 15, kBlack);
  return icon.Take();
}

}  // namespace

// EncodeIconFile keeps the order of this list in the icon's directory.
std::vector<IconImage> DrawIconImages() { return {DrawLarge(), DrawSmall()}; }

Raster IconPreview(const IconImage& icon) {
  constexpr int kScale = 4;
  Raster picture(icon.size * kScale, icon.size * kScale);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const int ix = x / kScale, iy = y / kScale;
      // The backdrop's squares are 8 picture pixels wide, which is 2 icon pixels at this scale.
      const Rgb backdrop = (x / 8 + y / 8) % 2 ? MakeRgb(200, 210, 220) : MakeRgb(235, 240, 245);
      picture.Set(x, y, icon.OpaqueAt(ix, iy) ? kStandardPalette[icon.ColourAt(ix, iy)] : backdrop);
    }
  return picture;
}

}  // namespace skin
