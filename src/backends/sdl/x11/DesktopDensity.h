// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server says of the desktop's density, for the zoom that the desktop would have.
#pragma once

#include <optional>
#include <string>

namespace sdl_backend {

struct DesktopDensity {
  std::optional<std::string> xftDpi;  // the X resource Xft.dpi, as written
  std::optional<double> screenDpi;    // the screen's width in pixels over its width in inches
};

// Asked of the X server at DISPLAY; nothing where none answers.
DesktopDensity DesktopDensityNow();

}  // namespace sdl_backend
