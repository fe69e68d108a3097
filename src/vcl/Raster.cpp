// SPDX-License-Identifier: GPL-3.0-or-later
#include "Raster.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace raster {
namespace {

// The part of `rect` (canvas coordinates) that the target may change, in pixel coordinates.
TRect Visible(const TCanvasTarget& target, TRect rect) {
  // Adding the origin turns canvas coordinates into pixel ones: with origin 100 and a clip of 100
  // to 150, a span of -5 to 20 becomes 100 to 120. With nothing visible, Left may pass Right, and
  // the callers' loops then do not run.
  rect.Left = std::max(rect.Left + target.origin.X, target.clip.Left);
  rect.Top = std::max(rect.Top + target.origin.Y, target.clip.Top);
  rect.Right = std::min(rect.Right + target.origin.X, target.clip.Right);
  rect.Bottom = std::min(rect.Bottom + target.origin.Y, target.clip.Bottom);
  return rect;
}

// Does no bounds check: callers clip first. The stride counts pixels, not bytes.
std::uint32_t& At(const TCanvasTarget& target, int px, int py) {
  return target.pixels[static_cast<std::size_t>(py) * target.stride + px];
}

// Rounds a / b up, b > 0.
int CeilDiv(long long a, long long b) {
  // Division truncates towards zero, which already rounds a negative quotient up: 7 / 2 needs the
  // step to 4, while -7 / 2 is -3 at once.
  long long q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return static_cast<int>(q);
}

std::uint32_t Mix(std::uint32_t under, std::uint32_t over, unsigned alpha) {
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned a = (under >> shift) & 0xFF;
    const unsigned b = (over >> shift) & 0xFF;
    // Adding 127 rounds to the nearest value. Alpha 0 gives exactly `under` and 255 exactly
    // `over`; the top byte of the result is zero.
    result |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
  }
  return result;
}

}  // namespace

// Clips each pixel by itself, so Line may run outside the target.
void Plot(const TCanvasTarget& target, int x, int y, std::uint32_t pixel) {
  const int px = x + target.origin.X;
  const int py = y + target.origin.Y;
  if (px < target.clip.Left || px >= target.clip.Right || py < target.clip.Top || py >= target.clip.Bottom) return;
  At(target, px, py) = pixel;
}

void FillRect(const TCanvasTarget& target, const TRect& rect, std::uint32_t pixel) {
  const TRect area = Visible(target, rect);
  for (int py = area.Top; py < area.Bottom; ++py)
    for (int px = area.Left; px < area.Right; ++px) At(target, px, py) = pixel;
}

// Steps along the line with an integer error term and stops before `to`; equal points draw
// nothing. From (0,0) to (4,2) it plots (0,0), (1,0), (2,1) and (3,1).
void Line(const TCanvasTarget& target, TPoint from, TPoint to, std::uint32_t pixel) {
  const int dx = std::abs(to.X - from.X);
  const int dy = std::abs(to.Y - from.Y);
  const int stepX = from.X < to.X ? 1 : -1;
  const int stepY = from.Y < to.Y ? 1 : -1;
  int error = dx - dy;
  int x = from.X;
  int y = from.Y;
  while (x != to.X || y != to.Y) {
    Plot(target, x, y, pixel);
    // Taken once, because the first test changes `error` and the second must still judge the old
    // value.
    const int twice = 2 * error;
    if (twice > -dy) {
      error -= dy;
      x += stepX;
    }
    if (twice < dx) {
      error += dx;
      y += stepY;
    }
  }
}

// Fills row by row between pairs of edge crossings, so an area covered twice stays empty. Right
// and bottom edges are left out: a square from (0,0) to (4,4) fills columns and rows 0 to 3.
void FillPolygon(const TCanvasTarget& target, std::span<const TPoint> points, std::uint32_t pixel) {
  if (points.size() < 3) return;
  int top = points[0].Y;
  int bottom = points[0].Y;
  for (const TPoint& p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  std::vector<int> crossings;
  for (int y = top; y < bottom; ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      TPoint a = points[i];
      TPoint b = points[(i + 1) % points.size()];
      // A horizontal edge would divide by zero below; its neighbours bound the rows.
      if (a.Y == b.Y) continue;
      if (a.Y > b.Y) std::swap(a, b);
      // The lower end is excluded, so a corner between two edges counts once and the crossings
      // stay even in number.
      if (y < a.Y || y >= b.Y) continue;
      // The first pixel column at or right of the edge on this row.
      const long long numerator = static_cast<long long>(a.X) * (b.Y - a.Y) +
                                  static_cast<long long>(y - a.Y) * (b.X - a.X);
      crossings.push_back(CeilDiv(numerator, b.Y - a.Y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
      FillRect(target, TRect{crossings[i], y, crossings[i + 1], y + 1}, pixel);
  }
}

void Copy(const TCanvasTarget& target, int x, int y, int width, int height, const std::uint32_t* pixels) {
  const TRect area = Visible(target, TRect{x, y, x + width, y + height});
  for (int py = area.Top; py < area.Bottom; ++py) {
    const int sourceY = py - target.origin.Y - y;
    for (int px = area.Left; px < area.Right; ++px) {
      // Counted from the unclipped position, so a picture at x = -3 cut at column 0 starts with
      // its column 3.
      const int sourceX = px - target.origin.X - x;
      At(target, px, py) = pixels[static_cast<std::size_t>(sourceY) * width + sourceX];
    }
  }
}

void Blend(const TCanvasTarget& target, int x, int y, const os::TextMask& mask, std::uint32_t pixel,
           const TRect& limit) {
  TRect area{x, y, x + mask.width, y + mask.height};
  // `limit` is in canvas coordinates, so it is applied before Visible adds the origin.
  area.Left = std::max(area.Left, limit.Left);
  area.Top = std::max(area.Top, limit.Top);
  area.Right = std::min(area.Right, limit.Right);
  area.Bottom = std::min(area.Bottom, limit.Bottom);
  area = Visible(target, area);
  for (int py = area.Top; py < area.Bottom; ++py) {
    const int maskY = py - target.origin.Y - y;
    for (int px = area.Left; px < area.Right; ++px) {
      const int maskX = px - target.origin.X - x;
      const unsigned alpha = mask.coverage[static_cast<std::size_t>(maskY) * mask.width + maskX];
      // Uncovered pixels are left untouched, top byte included, which Mix would clear.
      if (alpha == 0) continue;
      std::uint32_t& cell = At(target, px, py);
      cell = Mix(cell, pixel, alpha);
    }
  }
}

}  // namespace raster
