// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaceArt.h"

#include <algorithm>

#include "Lettering.h"
#include "SkinLayout.h"

namespace skin {
namespace {

constexpr int kEdgeWidth = 5;

// The top band steps from the outer row inwards; the corner pixels catch a little more light.
double TopEdgeLevel(int x, int row) {
  const double glint = std::max(0, 13 - 4 * (x + row));
  return 127 - 10 * row + glint - 6.0 * x / (kWindowWidth - 1);
}

// The left band steps likewise across its columns and fades as it runs down the side.
double LeftEdgeLevel(int column, int y) {
  const double glint = std::max(0, 13 - 4 * (column + y));
  const double fade = 1.0 - 0.45 * y / (kWindowHeight - 1);
  return (122 - 10 * column) * fade + glint;
}

void PaintLitEdge(Raster& face) {
  for (int y = 0; y < kWindowHeight; ++y)
    for (int x = 0; x < kEdgeWidth; ++x)
      if (x < y) face.Set(x, y, Grey(LeftEdgeLevel(x, y)));
  // The top band owns the diagonal of the corner, so the two bands meet in a mitre.
  for (int y = 0; y < kEdgeWidth; ++y)
    for (int x = y; x < kWindowWidth; ++x) face.Set(x, y, Grey(TopEdgeLevel(x, y)));
}

void PaintTitle(Raster& face) {
  const TextMask title = LayOut(TitleFace(), "PENDULIX", {3, 3, 4, 4, 4, 3, 3});
  PaintText(face, title, kTitleAt.x, kTitleAt.y, {166, 114, {{1, 1, 0.6}, {2, 2, 0.25}}});
}

void PaintLabels(Raster& face) {
  const LetterStyle style{212, 172, {{1, 1, 0.85}}};
  PaintText(face, LayOut(LabelFace(), "TEMPO", 1), kTempoLabelAt.x, kTempoLabelAt.y, style);
  PaintText(face, LayOut(LabelFace(), "BEATS", 1), kBeatsLabelAt.x, kBeatsLabelAt.y, style);
}

}  // namespace

double PlateLevel(int x, int y) {
  constexpr double kTopLevel = 80;
  constexpr double kBlackAt = 65;
  const double down = std::clamp(y / kBlackAt, 0.0, 1.0);
  // Eased so the plate keeps its grey a little longer before it sinks into black.
  const double light = 1.0 - down * down * (3 - 2 * down) * 0.6 - down * 0.4;
  return kTopLevel * std::max(0.0, light) * (1.0 - 0.14 * x / (kWindowWidth - 1));
}

Raster PaintFace() {
  Raster face(kWindowWidth, kWindowHeight);
  for (int y = 0; y < kWindowHeight; ++y)
    for (int x = 0; x < kWindowWidth; ++x) face.Set(x, y, Grey(PlateLevel(x, y)));
  PaintLitEdge(face);
  PaintTitle(face);
  PaintLabels(face);
  return face;
}

}  // namespace skin
