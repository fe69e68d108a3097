#include "DesktopIconArt.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "IconArt.h"

namespace skin {
namespace {

constexpr int kSamplesPerSide = 4;  // 16 samples a pixel: the share of a pixel that a shape covers

// The icon's shapes on the 32-unit grid of its pixel drawing, a unit being one of its pixels.
struct Shape {
  // Whether the point (in units) lies on the shape.
  bool (*covers)(double x, double y);
  Rgb colour;
};

// A shape symmetric about the middle, its half-width growing evenly from top to bottom.
bool InPyramid(double x, double y, double top, double bottom, double topHalf, double bottomHalf) {
  if (y < top || y >= bottom) return false;
  const double half = topHalf + (bottomHalf - topHalf) * (y - top) / (bottom - top);
  return std::abs(x - 16) < half;
}

bool InBox(double x, double y, double left, double top, double right, double bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// A stroke one unit wide along the segment.
bool OnStroke(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double along = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (x0 + along * dx), y - (y0 + along * dy)) < 0.55;
}

const Rgb kBlackRgb = kStandardPalette[kBlack];
const Rgb kMaroonRgb = kStandardPalette[kMaroon];
const Rgb kSilverRgb = kStandardPalette[kSilver];
const Rgb kGreyRgb = kStandardPalette[kGrey];
const Rgb kRedRgb = kStandardPalette[kRed];
const Rgb kWhiteRgb = kStandardPalette[kWhite];

// Back to front, as the pixel drawing paints them.
const Shape kShapes[] = {
    {[](double x, double y) { return InPyramid(x, y, 2, 26, 3, 12); }, kMaroonRgb},  // the case
    {[](double x, double y) { return InPyramid(x, y, 5, 24, 1, 8.5); }, kBlackRgb},  // its front
    {[](double x, double y) { return InBox(x, y, 15, 7, 17, 21); }, kGreyRgb},       // the scale
    {[](double x, double y) {
       return InBox(x, y, 14, 7, 18, 20) && static_cast<int>(std::floor(y)) % 3 == 1;
     },
     kSilverRgb},                                                                          // its marks
    {[](double x, double y) { return OnStroke(x, y, 17.5, 22.5, 26.5, 3.5); }, kGreyRgb},   // the rod's shade
    {[](double x, double y) { return OnStroke(x, y, 16.5, 22.5, 25.5, 3.5); }, kSilverRgb}, // the rod
    {[](double x, double y) { return InBox(x, y, 18, 15, 22, 16); }, kWhiteRgb},           // the weight
    {[](double x, double y) { return InBox(x, y, 18, 16, 22, 17); }, kSilverRgb},
    {[](double x, double y) { return InBox(x, y, 18, 17, 22, 18); }, kGreyRgb},
    {[](double x, double y) { return InBox(x, y, 14, 22, 19, 23); }, kSilverRgb},          // the pivot
    {[](double x, double y) { return InBox(x, y, 3, 26, 29, 31); }, kBlackRgb},            // the base
    {[](double x, double y) {
       return InBox(x, y, 3, 26, 29, 30) &&
              (static_cast<int>(std::floor((x - 3) / 2)) + static_cast<int>(std::floor((y - 26) / 2))) % 2 == 0;
     },
     kRedRgb},                                                                              // its red squares
};

// The colour of the frontmost shape at the point, if any.
std::optional<Rgb> ColourAt(double x, double y) {
  for (auto shape = std::rbegin(kShapes); shape != std::rend(kShapes); ++shape)
    if (shape->covers(x, y)) return shape->colour;
  return std::nullopt;
}

DesktopIcon DrawSmooth(int size) {
  DesktopIcon icon{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, 0)};
  const double unitsPerPixel = 32.0 / size;
  constexpr int kSamples = kSamplesPerSide * kSamplesPerSide;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double red = 0, green = 0, blue = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamplesPerSide; ++sy) {
        for (int sx = 0; sx < kSamplesPerSide; ++sx) {
          const double x = (px + (sx + 0.5) / kSamplesPerSide) * unitsPerPixel;
          const double y = (py + (sy + 0.5) / kSamplesPerSide) * unitsPerPixel;
          const auto colour = ColourAt(x, y);
          if (!colour) continue;
          red += Red(*colour);
          green += Green(*colour);
          blue += Blue(*colour);
          ++covered;
        }
      }
      if (covered == 0) continue;
      const std::uint32_t alpha = static_cast<std::uint32_t>(Level(255.0 * covered / kSamples));
      icon.pixels[static_cast<std::size_t>(py) * size + px] =
          alpha << 24 | Colour(red / covered, green / covered, blue / covered);
    }
  }
  return icon;
}

DesktopIcon FromPixelDrawing(const IconImage& image) {
  DesktopIcon icon{image.size, std::vector<std::uint32_t>(static_cast<std::size_t>(image.size) * image.size, 0)};
  for (int y = 0; y < image.size; ++y)
    for (int x = 0; x < image.size; ++x)
      if (image.OpaqueAt(x, y))
        icon.pixels[static_cast<std::size_t>(y) * image.size + x] = 0xFF000000u | kStandardPalette[image.ColourAt(x, y)];
  return icon;
}

}  // namespace

std::vector<DesktopIcon> DrawDesktopIcons() {
  std::vector<DesktopIcon> icons;
  std::vector<IconImage> drawn = DrawIconImages();
  std::ranges::sort(drawn, {}, &IconImage::size);
  for (const IconImage& image : drawn) icons.push_back(FromPixelDrawing(image));
  for (int size : {48, 64, 128, 256}) icons.push_back(DrawSmooth(size));
  return icons;
}

}  // namespace skin
