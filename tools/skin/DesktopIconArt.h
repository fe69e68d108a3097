// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon for the desktop (menus, docks, the task switcher), as 0xAARRGGBB pixels in
// each size a desktop asks for, and scalable. The sizes of the window icon, 16 and 32, are its
// pixel drawings themselves; larger sizes draw the same beat keeper from its shapes
// (IconShapes.h) at that size, with smooth edges, rather than blowing a small picture up, and
// the scalable icon is those shapes as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin {

struct DesktopIcon {
  int size = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first; alpha 0 where the desktop shows
};

// 16, 32, 48, 64, 128 and 256 pixels square.
std::vector<DesktopIcon> DrawDesktopIcons();

// The shapes as an SVG document, 32 units square.
std::string DrawScalableDesktopIcon();

}  // namespace skin
