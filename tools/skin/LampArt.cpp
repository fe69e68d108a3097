// SPDX-License-Identifier: GPL-3.0-or-later
#include "LampArt.h"

#include <algorithm>
#include <cmath>

namespace skin {
namespace {

constexpr double kBallRadius = 7.5;
constexpr int kSamples = 4;  // per pixel side, for smooth edges

// sqrt, unlike hypot, rounds exactly everywhere, so the images come out alike on every machine.
double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

double SmoothStep(double from, double to, double value) {
  const double t = std::clamp((value - from) / (to - from), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

struct Shade {
  double red = 0, green = 0, blue = 0;
  void Add(Rgb colour) {
    red += Red(colour);
    green += Green(colour);
    blue += Blue(colour);
  }
};

// The ball's colour at a point given relative to its centre in radii (u right, v down).
Rgb GlassAt(double u, double v, const LampGlass& glass) {
  const double squared = u * u + v * v;
  const double depth = std::sqrt(std::max(0.0, 1.0 - squared));
  // Light from the upper left and in front; at the centre the ball shows its own colour.
  const double lx = -0.48, ly = -0.56, lz = 0.675;
  const double facing = u * lx + v * ly + depth * lz - lz;
  const double rimDarkening = glass.lit ? 0.3 : 0.5;
  Rgb colour = Scale(glass.colour, 1.0 - rimDarkening * (1.0 - depth) + 0.25 * facing);

  // Light passing through the glass gathers inside the rim opposite the light.
  const double radius = std::sqrt(squared);
  if (radius > 0) {
    const double towardsLowerRight = std::max(0.0, (u + v) / (radius * std::sqrt(2.0)));
    const double band = SmoothStep(0.45, 0.72, radius) * (1.0 - SmoothStep(0.86, 0.98, radius));
    const Rgb tint = Mix(glass.colour, MakeRgb(255, 255, 255), glass.lit ? 0.55 : 0.35);
    colour = Mix(colour, tint, 0.5 * band * towardsLowerRight * towardsLowerRight);
  }

  // The window's reflection: a small bright spot at the upper left with a soft edge.
  const double hu = (u + 0.36) / 0.26, hv = (v + 0.40) / 0.20;
  const double spot = 1.0 - SmoothStep(0.55, 1.0, std::sqrt(hu * hu + hv * hv));
  colour = Mix(colour, MakeRgb(255, 255, 255), spot * (glass.lit ? 0.95 : 0.85));
  return colour;
}

}  // namespace

void PaintLampWell(Raster& picture, const Place& place) {
  const double centreX = place.left + place.width / 2.0;
  const double centreY = place.top + place.height / 2.0;
  for (int y = place.top - 1; y <= place.Bottom() + 4; ++y)
    for (int x = place.left - 1; x <= place.Right() + 4; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // The ball's shadow, cast down and to the right and soft at its edge.
      const double shadowDistance = Distance(px - centreX - 2.6, py - centreY - 2.6);
      double darkening = 0.6 * (1.0 - SmoothStep(6.2, 9.2, shadowDistance));
      // The rim of the hole the ball sits in.
      const double distance = Distance(px - centreX, py - centreY);
      darkening = std::max(darkening, 0.75 * (SmoothStep(7.0, 7.6, distance) - SmoothStep(8.0, 8.6, distance)));
      picture.Blend(x, y, 0, darkening);
    }
}

void PaintLampBall(Raster& picture, const Place& place, const LampGlass& glass) {
  const double centreX = place.width / 2.0;
  const double centreY = place.height / 2.0;
  for (int y = 0; y < place.height; ++y)
    for (int x = 0; x < place.width; ++x) {
      Shade shade;
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (x + (sx + 0.5) / kSamples - centreX) / kBallRadius;
          const double v = (y + (sy + 0.5) / kSamples - centreY) / kBallRadius;
          if (u * u + v * v > 1.0) continue;
          shade.Add(GlassAt(u, v, glass));
          ++inside;
        }
      if (inside == 0) continue;
      const Rgb mean = Colour(shade.red / inside, shade.green / inside, shade.blue / inside);
      picture.Blend(place.left + x, place.top + y, mean, static_cast<double>(inside) / (kSamples * kSamples));
    }
}

}  // namespace skin
