// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopIconArt.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "IconArt.h"
#include "IconShapes.h"

namespace skin {
namespace {

// 256 samples a pixel: the share of a pixel that a shape covers in as many steps as an 8-bit
// alpha has, as smooth as a vector renderer draws the scalable icon.
constexpr int kSamplesPerSide = 16;

// The colour of the frontmost of `shapes` at the point, if any.
std::optional<Rgb> ColourAt(const std::vector<const IconShape*>& shapes, double x, double y) {
  // DesktopIconShapes lists the shapes back to front and ShapesOver keeps that order, so the first
  // hit from the end is the shape a viewer sees.
  for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape)
    if ((*shape)->Covers(x, y)) return (*shape)->colour;
  return std::nullopt;
}

// The shapes whose boxes reach into the square of units, back to front.
std::vector<const IconShape*> ShapesOver(double left, double top, double right, double bottom) {
  // The pointers stay good because DesktopIconShapes hands out one list that lives as long as the
  // program.
  std::vector<const IconShape*> found;
  for (const IconShape& shape : DesktopIconShapes()) {
    const IconPoint from = shape.TopLeft(), to = shape.BottomRight();
    // Strict comparisons leave out a shape that merely touches the square's edge, since it covers
    // no area there.
    if (from.x < right && to.x > left && from.y < bottom && to.y > top) found.push_back(&shape);
  }
  return found;
}

// Takes a grid of samples in each pixel: the share of samples that hit a shape becomes the alpha,
// and the mean colour of those hits becomes the colour.
DesktopIcon DrawSmooth(int size) {
  DesktopIcon icon{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, 0)};
  // The shapes lie on a 32-unit grid, so a pixel is 2/3 of a unit at size 48 and 1/8 at size 256.
  const double unitsPerPixel = 32.0 / size;
  constexpr int kSamples = kSamplesPerSide * kSamplesPerSide;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const auto shapes = ShapesOver(px * unitsPerPixel, py * unitsPerPixel, (px + 1) * unitsPerPixel,
                                     (py + 1) * unitsPerPixel);
      // The pixel keeps the 0 it was filled with, which is fully transparent.
      if (shapes.empty()) continue;
      double red = 0, green = 0, blue = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamplesPerSide; ++sy) {
        for (int sx = 0; sx < kSamplesPerSide; ++sx) {
          // The added 0.5 puts samples in the middle of their cells, from 1/32 to 31/32 of the way
          // across the pixel, so none falls on the border between two pixels.
          const double x = (px + (sx + 0.5) / kSamplesPerSide) * unitsPerPixel;
          const double y = (py + (sy + 0.5) / kSamplesPerSide) * unitsPerPixel;
          const auto colour = ColourAt(shapes, x, y);
          if (!colour) continue;
          red += Red(*colour);
          green += Green(*colour);
          blue += Blue(*colour);
          ++covered;
        }
      }
      // A shape's box can reach into a pixel that the shape itself misses; without this check the
      // means below would divide by zero.
      if (covered == 0) continue;
      // 64 hits out of 256 give 63.75 before Level turns it into a whole step.
      const std::uint32_t alpha = static_cast<std::uint32_t>(Level(255.0 * covered / kSamples));
      // The sums are divided by the hits, not by all samples, so the colour is not darkened by the
      // alpha: a half-covered maroon pixel is still full maroon.
      icon.pixels[static_cast<std::size_t>(py) * size + px] =
          alpha << 24 | Colour(red / covered, green / covered, blue / covered);
    }
  }
  return icon;
}

std::string SvgColour(Rgb colour) {
  // Room for the hash sign, six digits and the closing zero; the mask below keeps the number to
  // six digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour & 0xFFFFFF));
  return text;
}

// Numbers as short as they are exact: 13, 8.5, 1.1.
std::string SvgNumber(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", number);
  return text;
}

// Copies a pixel drawing unchanged, with no smoothing: alpha is 255 where the drawing is opaque
// and 0 elsewhere.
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
  // DrawIconImages returns 32 before 16; sorting makes the whole result run upwards from 16 to
  // 256.
  std::ranges::sort(drawn, {}, &IconImage::size);
  for (const IconImage& image : drawn) icons.push_back(FromPixelDrawing(image));
  for (int size : {48, 64, 128, 256}) icons.push_back(DrawSmooth(size));
  return icons;
}

std::string DrawScalableDesktopIcon() {
  // The view box is the shapes' own 32-unit grid, so their coordinates are written unscaled; at
  // the nominal 128 pixels a unit is 4 pixels.
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 32 32\">\n";
  // SVG paints elements in document order, so the back-to-front list can be written as it stands.
  for (const IconShape& shape : DesktopIconShapes()) {
    if (shape.kind == IconShape::Kind::kPolygon) {
      svg += "  <polygon points=\"";
      for (const IconPoint& point : shape.points) {
        // Comparing addresses, not values, finds the first point, so a later corner with equal
        // coordinates would still get its space.
        if (&point != &shape.points.front()) svg += ' ';
        svg += SvgNumber(point.x) + "," + SvgNumber(point.y);
      }
      svg += "\" fill=\"" + SvgColour(shape.colour) + "\"/>\n";
    } else {
      // A stroke holds its two ends in points[0] and points[1]. The round caps match OnStroke,
      // which also rounds the ends.
      const IconPoint& from = shape.points[0];
      const IconPoint& to = shape.points[1];
      svg += "  <line x1=\"" + SvgNumber(from.x) + "\" y1=\"" + SvgNumber(from.y) + "\" x2=\"" + SvgNumber(to.x) +
             "\" y2=\"" + SvgNumber(to.y) + "\" stroke=\"" + SvgColour(shape.colour) + "\" stroke-width=\"" +
             SvgNumber(shape.width) + "\" stroke-linecap=\"round\"/>\n";
    }
  }
  return svg + "</svg>\n";
}

}  // namespace skin
