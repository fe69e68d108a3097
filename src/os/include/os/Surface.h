// SPDX-License-Identifier: GPL-3.0-or-later
// Where windows draw: one 32-bit framebuffer per top-level window. A child window draws into
// its top-level window's framebuffer, at its own place and clipped to it, at once; the
// message loop hands changed framebuffers to the screen backend after each batch of messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "os/Vocabulary.h"

namespace os {

struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
  bool changed = false;               // drawn into since the screen last showed it

  std::uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct WindowSurface {
  std::shared_ptr<Framebuffer> framebuffer;
  POINT origin;  // the window's client (0, 0) in framebuffer coordinates
  RECT clip;     // the framebuffer pixels that belong to the window (its ancestors clip it)
};

// The surface of a window, for drawing at once on the window's own thread; the framebuffer
// counts as changed. nullopt for no such window.
std::optional<WindowSurface> GetWindowSurface(HWND window);

}  // namespace os
