// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from the rest of the backend: the X11 headers define names (Display, None, ...)
// that would clash with ours.
#include "backends/sdl/x11/DesktopDensity.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace sdl_backend {
namespace {

std::optional<std::string> XftDpi(::Display* display) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return std::nullopt;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return std::nullopt;
  std::optional<std::string> dpi;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) dpi = std::string(value.addr);
  XrmDestroyDatabase(database);
  return dpi;
}

std::optional<double> ScreenDpi(::Display* display) {
  const int screen = DefaultScreen(display);
  const int millimetres = DisplayWidthMM(display, screen);
  if (millimetres <= 0) return std::nullopt;
  return DisplayWidth(display, screen) * 25.4 / millimetres;
}

}  // namespace

DesktopDensity DesktopDensityNow() {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  DesktopDensity density{XftDpi(display), ScreenDpi(display)};
  XCloseDisplay(display);
  return density;
}

}  // namespace sdl_backend
