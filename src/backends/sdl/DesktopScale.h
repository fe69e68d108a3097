// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom at which the desktop would have the program's windows shown: what it says of its
// scale or of its screen's density, as a whole number of screen pixels per window pixel.
#pragma once

#include <optional>
#include <string>

namespace sdl_backend {

struct DesktopScaleHints {
  std::string gdkScale;             // GDK_SCALE; empty when unset
  std::string qtScaleFactor;        // QT_SCALE_FACTOR; empty when unset
  std::optional<double> xftDpi;     // the X resource Xft.dpi
  std::optional<double> screenDpi;  // the screen's width in pixels over its width in inches
};

// GDK_SCALE, else QT_SCALE_FACTOR, when it is a number above 0; else Xft.dpi or else the
// screen's density over 96. Rounded, within 1..4; 1 when nothing tells.
int ZoomForDesktop(const DesktopScaleHints& hints);

// This desktop's hints: the environment, and the X server at DISPLAY if one answers.
DesktopScaleHints DesktopScaleHintsNow();

}  // namespace sdl_backend
