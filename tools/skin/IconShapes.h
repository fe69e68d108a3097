// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop icon's shapes, from which both its smooth pictures and its scalable (SVG) file
// are drawn: the beat keeper of the window icon's pixel drawing, on the same 32-unit grid, a
// unit being one of its pixels.
#pragma once

#include <vector>

#include "Raster.h"

namespace skin {

struct IconPoint {
  double x = 0;
  double y = 0;
};

struct IconShape {
  enum class Kind {
    kPolygon,  // filled, its corners in order
    kStroke,   // a line between two points, `width` wide, its ends rounded
  };
  Kind kind = Kind::kPolygon;
  std::vector<IconPoint> points;
  double width = 0;
  Rgb colour = 0;

  // Whether the point (in units) lies on the shape.
  bool Covers(double x, double y) const;
  // The smallest box that holds the shape: left, top, right, bottom.
  IconPoint TopLeft() const;
  IconPoint BottomRight() const;
};

// Back to front, as a painter lays them.
const std::vector<IconShape>& DesktopIconShapes();

}  // namespace skin
