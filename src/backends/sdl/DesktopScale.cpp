// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/DesktopScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "backends/sdl/x11/DesktopDensity.h"
#include "os/WindowZoom.h"

namespace sdl_backend {
namespace {

// Gathers what the environment and the X server say about scale and turns it into one whole zoom.
// DesktopScaleHintsNow does all the asking, over an X connection that it opens and closes itself.
// ZoomForDesktop works on the hints alone, so its answer depends on nothing but its argument.
constexpr double kPlainDpi = 96.0;

// A number above 0 that is the whole text.
std::optional<double> PositiveNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // Text left over after the number, as in "2x", makes the whole hint count as absent. The negated
  // comparison also turns away NaN, which a test for <= 0 would let through.
  if (*end != '\0' || !(number > 0)) return std::nullopt;
  return number;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int ZoomForDesktop(const DesktopScaleHints& hints) {
  std::optional<double> scale = PositiveNumber(hints.gdkScale);
  if (!scale) scale = PositiveNumber(hints.qtScaleFactor);
  if (!scale && hints.xftDpi) scale = *hints.xftDpi / kPlainDpi;
  if (!scale && hints.screenDpi) scale = *hints.screenDpi / kPlainDpi;
  if (!scale) return 1;
  // 144 dpi gives 1.5 and so zoom 2; 120 dpi gives 1.25 and so zoom 1.
  return static_cast<int>(std::clamp(std::lround(*scale), 1L, static_cast<long>(os::kLargestWindowZoom)));
}

DesktopScaleHints DesktopScaleHintsNow() {
  DesktopScaleHints hints{Environment("GDK_SCALE"), Environment("QT_SCALE_FACTOR"), std::nullopt, std::nullopt};
  if (Environment("DISPLAY").empty()) return hints;
  const DesktopDensity density = DesktopDensityNow();
  if (density.xftDpi) hints.xftDpi = PositiveNumber(*density.xftDpi);
  hints.screenDpi = density.screenDpi;
  return hints;
}

}  // namespace sdl_backend
