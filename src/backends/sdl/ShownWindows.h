// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL windows that show the top-level windows: one borderless window each, made when the
// window is first shown, at its screen place and size, with its title and the application
// icon, and what changed of its framebuffer copied in at every presentation. At a zoom above 1
// a window is that many times its size on the screen, its top left corner where it is, and
// every pixel of its picture a block of zoom x zoom.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <string>

#include "backends/common/PointerZoom.h"
#include "os/ScreenBackend.h"

namespace sdl_backend {

class ShownWindows {
 public:
  void Present(os::HWND window, const os::RECT& bounds, bool visible,
               const os::Framebuffer& picture);
  void Forget(os::HWND window);
  void SetTitle(os::HWND window, const std::string& title);
  void Raise(os::HWND window);
  // The window system lost what the window showed: it is shown again.
  void Refresh(Uint32 sdlWindowId);
  // The window system reports the window at (x, y): where it really is now becomes the top-level
  // window's place, if that is not where it was last put.
  void Moved(Uint32 sdlWindowId, int x, int y);
  // Any of the SDL windows made so far, or null.
  SDL_Window* AnyWindow() const;
  // The top-level window that the SDL window shows.
  std::optional<os::HWND> WindowFor(Uint32 sdlWindowId) const;

  // The zoom that windows are to be shown at now: the one chosen, or the desktop's.
  int Zoom();
  // Shows every window at Zoom().
  void Rezoom();
  // Where the SDL window's top-level window is, and its zoom.
  std::optional<backends::ZoomedPlace> PlaceOf(Uint32 sdlWindowId) const;

 private:
  struct Shown {
    SDL_Window* sdl = nullptr;
    os::RECT bounds;
    bool mapped = false;
    std::string title;
    os::Framebuffer picture;  // what was presented last, for Refresh
    int zoom = 1;
  };

  void Create(Shown& shown, const os::RECT& bounds);
  void WriteTitle(Shown& shown);
  void Place(Shown& shown, const os::RECT& bounds);
  // Copies the picture, or an area of it, to the window system.
  static void CopyToScreen(Shown& shown);
  static void CopyToScreen(Shown& shown, const SDL_Rect& area);
  // The smallest rectangle that holds every pixel that differs; nullopt when none does.
  static std::optional<SDL_Rect> ChangedArea(const os::Framebuffer& before, const os::Framebuffer& after);

  std::map<std::uintptr_t, Shown> windows_;
  std::optional<int> desktopZoom_;  // asked of the desktop once
};

}  // namespace sdl_backend
