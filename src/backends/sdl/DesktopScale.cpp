// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from the rest of the backend: the X11 headers define names (Display, None, ...)
// that would clash with ours.
#include "backends/sdl/DesktopScale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

std::optional<double> XftDpi(::Display* display) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return std::nullopt;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return std::nullopt;
  std::optional<double> dpi;
  char* type = nullptr;
  XrmValue value{};
  // The value found points into the database, so it is parsed before the database is destroyed.
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
    dpi = PositiveNumber(value.addr);
  XrmDestroyDatabase(database);
  return dpi;
}

std::optional<double> ScreenDpi(::Display* display) {
  const int screen = DefaultScreen(display);
  const int millimetres = DisplayWidthMM(display, screen);
  // A screen of unknown size can report 0 mm, which must not become a divisor.
  if (millimetres <= 0) return std::nullopt;
  return DisplayWidth(display, screen) * 25.4 / millimetres;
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
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return hints;
  hints.xftDpi = XftDpi(display);
  hints.screenDpi = ScreenDpi(display);
  XCloseDisplay(display);
  return hints;
}

}  // namespace sdl_backend
