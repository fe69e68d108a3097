// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconShapes.h"

#include <algorithm>
#include <cmath>

#include "IconArt.h"

namespace skin {
namespace {

// The corners go round the outline in order, as InPolygon needs. The width of 0 keeps the shape's
// bounding box from growing beyond them.
IconShape Box(double left, double top, double right, double bottom, Rgb colour) {
  return {IconShape::Kind::kPolygon, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, 0, colour};
}

// A shape symmetric about the middle, its half-width growing evenly from top to bottom.
IconShape Pyramid(double top, double bottom, double topHalf, double bottomHalf, Rgb colour) {
  // Half of the 32-unit grid.
  constexpr double kMiddle = 16;
  return {IconShape::Kind::kPolygon,
          {{kMiddle - topHalf, top}, {kMiddle + topHalf, top}, {kMiddle + bottomHalf, bottom},
           {kMiddle - bottomHalf, bottom}},
          0,
          colour};
}

// The line reaches 0.55 units to either side of its middle.
IconShape Stroke(double x0, double y0, double x1, double y1, Rgb colour) {
  return {IconShape::Kind::kStroke, {{x0, y0}, {x1, y1}}, 1.1, colour};
}

std::vector<IconShape> MakeShapes() {
  const Rgb black = kStandardPalette[kBlack], maroon = kStandardPalette[kMaroon];
  const Rgb silver = kStandardPalette[kSilver], grey = kStandardPalette[kGrey];
  const Rgb red = kStandardPalette[kRed], white = kStandardPalette[kWhite];
  std::vector<IconShape> shapes{
      Pyramid(2, 26, 3, 12, maroon),  // the case
      Pyramid(5, 24, 1, 8.5, black),  // its front
      Box(15, 7, 17, 21, grey),       // the scale behind the pendulum
  };
  // Marks start at 7, 10, 13, 16 and 19, and stick out one unit on both sides of the scale.
  for (double y = 7; y < 20; y += 3) shapes.push_back(Box(14, y, 18, y + 1, silver));  // its marks
  // The halves aim at the middles of pixels: the pixel drawing's rod shade starts at pixel (17,
  // 22), whose centre is (17.5, 22.5). The shade comes before the rod so that the rod lies over
  // it.
  shapes.push_back(Stroke(17.5, 22.5, 26.5, 3.5, grey));    // the rod's shade
  shapes.push_back(Stroke(16.5, 22.5, 25.5, 3.5, silver));  // the rod, swung out to the right
  shapes.push_back(Box(18, 15, 22, 16, white));             // the weight on the rod
  shapes.push_back(Box(18, 16, 22, 17, silver));
  shapes.push_back(Box(18, 17, 22, 18, grey));
  shapes.push_back(Box(14, 22, 19, 23, silver));  // the pivot
  shapes.push_back(Box(3, 26, 29, 31, black));    // the base, with red squares
  // Red squares of 2 units on the black box: seven in the first row, from x = 3, and six in the
  // second, shifted by one square. The box's last unit, 30 to 31, stays black.
  for (int row = 0; row < 2; ++row)
    for (int column = row % 2; column < 13; column += 2)
      shapes.push_back(Box(3 + 2 * column, 26 + 2 * row, 5 + 2 * column, 28 + 2 * row, red));
  return shapes;
}

// Even-odd crossings of a ray to the right.
bool InPolygon(const std::vector<IconPoint>& corners, double x, double y) {
  bool inside = false;
  // j trails i by one corner and starts at the last, so the edge that closes the outline is tested
  // too.
  for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
    const IconPoint& a = corners[i];
    const IconPoint& b = corners[j];
    // One end above and the other not: a corner level with the point is thus not counted twice,
    // and a level edge is skipped before it could divide by zero. For (16, 10) in the box from 15
    // to 17, only the right edge lies to the right, so one crossing means inside.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// Finds the nearest place on the line, held between its ends by the clamp, and compares the
// distance to it with half the width. Past an end the distance is measured from that end, which
// rounds it. The two ends must differ, or the division is by zero.
bool OnStroke(const IconPoint& from, const IconPoint& to, double width, double x, double y) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double along = std::clamp(((x - from.x) * dx + (y - from.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (from.x + along * dx), y - (from.y + along * dy)) < width / 2;
}

}  // namespace

bool IconShape::Covers(double x, double y) const {
  return kind == Kind::kPolygon ? InPolygon(points, x, y) : OnStroke(points[0], points[1], width, x, y);
}

// Needs at least one point. ShapesOver relies on this box to pass over shapes, so a box smaller
// than what Covers accepts would cut pieces off the drawing.
IconPoint IconShape::TopLeft() const {
  IconPoint corner = points.front();
  for (const IconPoint& point : points) corner = {std::min(corner.x, point.x), std::min(corner.y, point.y)};
  // Widens a stroke's box by half its width to take in the rounded ends; polygons here have width
  // 0 and keep their exact corners.
  const double reach = width / 2;
  return {corner.x - reach, corner.y - reach};
}

IconPoint IconShape::BottomRight() const {
  IconPoint corner = points.front();
  for (const IconPoint& point : points) corner = {std::max(corner.x, point.x), std::max(corner.y, point.y)};
  const double reach = width / 2;
  return {corner.x + reach, corner.y + reach};
}

const std::vector<IconShape>& DesktopIconShapes() {
  // Made on the first call and kept, so callers may hold pointers to the shapes.
  static const std::vector<IconShape> shapes = MakeShapes();
  return shapes;
}

}  // namespace skin
