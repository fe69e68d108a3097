// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel rules of the canvas: 1-pixel lines without their end point, polygons filled by
// the top-left rule, opaque copies and antialiased text, all clipped to the target.
#pragma once

#include <cstdint>
#include <span>

#include "os/Fonts.h"
#include "vcl/Graphics.h"

namespace raster {

// Coordinates are the canvas's; pixels are 0x00RRGGBB.
void Plot(const TCanvasTarget& target, int x, int y, std::uint32_t pixel);
void FillRect(const TCanvasTarget& target, const TRect& rect, std::uint32_t pixel);
// Every point from (x0, y0) towards (x1, y1), the last one left out.
void Line(const TCanvasTarget& target, TPoint from, TPoint to, std::uint32_t pixel);
// The pixels whose top-left corner lies inside the polygon (even-odd rule); edges on the
// right and at the bottom are left out.
void FillPolygon(const TCanvasTarget& target, std::span<const TPoint> points, std::uint32_t pixel);
void Copy(const TCanvasTarget& target, int x, int y, int width, int height, const std::uint32_t* pixels);
// Blends `pixel` over what is there by the mask's coverage, inside `limit` only.
void Blend(const TCanvasTarget& target, int x, int y, const os::TextMask& mask, std::uint32_t pixel,
           const TRect& limit);

}  // namespace raster
