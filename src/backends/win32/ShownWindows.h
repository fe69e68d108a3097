// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 windows that show the top-level windows, as sdl/ShownWindows does with SDL's: one
// borderless WS_POPUP window each (the skin is the frame), made when the window is first
// shown, at its screen place and size, with its title and the application icon; its picture
// copied to the screen in WM_PAINT, where what changed is invalidated at every presentation.
// At a zoom above 1 a window is that many times its size on the screen, its top left corner
// where it is, and every pixel of its picture a block of zoom x zoom. The zoom is the one
// chosen, else the one of the density of the monitor the window is on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "backends/common/PointerZoom.h"
#include "backends/win32/ApplicationIcon.h"
#include "os/ScreenBackend.h"

namespace win32_backend {

inline constexpr wchar_t kShownWindowClass[] = L"PendulixWindow";

class ShownWindows {
 public:
  void Present(os::HWND window, const os::RECT& bounds, bool visible, const os::Framebuffer& picture);
  void Forget(os::HWND window);
  void SetTitle(os::HWND window, const std::string& title);
  void Raise(os::HWND window);

  // WM_PAINT: the picture, into what Windows asks to be painted.
  void Paint(HWND system);
  // The window system reports the window at (x, y): where it really is now becomes the
  // top-level window's place, if that is not where it was last put.
  void Moved(HWND system, int x, int y);
  // The window went to a monitor of another density, or the density changed.
  void DpiChanged(HWND system, unsigned dpi);
  // The displays changed (their densities with them): every window at the zoom it has now.
  void DisplaysChanged();

  std::optional<os::HWND> WindowFor(HWND system) const;
  // The zoom the window is shown at; 1 for a window not ours.
  int ZoomOf(HWND system) const;
  // Shows every window at the zoom it is to have now: the one chosen, or its monitor's.
  void Rezoom();
  // Where the window's top-level window is, and its zoom.
  std::optional<backends::ZoomedPlace> PlaceOf(HWND system) const;

 private:
  struct Shown {
    HWND system = nullptr;
    os::RECT bounds;
    bool mapped = false;
    std::string title;
    os::Framebuffer picture;  // what was presented last, for WM_PAINT
    int zoom = 1;
    unsigned dpi = 96;
  };

  void Create(Shown& shown, const os::RECT& bounds);
  void Place(Shown& shown, const os::RECT& bounds);
  int ZoomFor(const Shown& shown) const;
  void Resize(Shown& shown);
  // Paints the rows of the picture from `top` to `bottom` (exclusive) now.
  static void Repaint(const Shown& shown, int top, int bottom);
  Shown* Find(HWND system);
  const Shown* Find(HWND system) const;

  std::map<std::uintptr_t, Shown> windows_;
  ApplicationIcon icon_;
};

}  // namespace win32_backend
