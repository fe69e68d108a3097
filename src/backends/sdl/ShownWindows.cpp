// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/ShownWindows.h"

#include <algorithm>
#include <vector>

#include "backends/sdl/DesktopScale.h"
#include "backends/sdl/Magnifier.h"
#include "backends/sdl/x11/WindowSystemPlace.h"
#include "backends/sdl/x11/WindowSystemTitle.h"
#include "os/ApplicationIdentity.h"
#include "os/ScreenBackend.h"
#include "os/ScreenInput.h"
#include "os/WindowZoom.h"

namespace sdl_backend {
namespace {

constexpr int kIconSize = 32;

int Width(const os::RECT& rect) { return rect.right - rect.left; }
int Height(const os::RECT& rect) { return rect.bottom - rect.top; }

void SetApplicationIcon(SDL_Window* window) {
  auto icon = os::ApplicationIconImage(kIconSize);
  if (!icon) return;
  // The surface borrows the icon's pixels, so `icon` has to outlive it. The pitch is four bytes
  // for each pixel of a row.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels.data(), icon->width, icon->height, 32,
                                                            icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // copies the pixels
  SDL_FreeSurface(surface);
}

}  // namespace

void ShownWindows::Present(os::HWND window, const os::RECT& bounds, bool visible,
                           const os::Framebuffer& picture) {
  Shown& shown = windows_[window.value];
  const bool showable = visible && Width(bounds) > 0 && Height(bounds) > 0;
  if (!showable) {
    if (shown.sdl && shown.mapped) SDL_HideWindow(shown.sdl);
    shown.mapped = false;
    shown.picture = picture;
    return;
  }
  if (!shown.sdl) {
    shown.zoom = Zoom();
    Create(shown, bounds);
    if (!shown.sdl) return;
  } else {
    Place(shown, bounds);
  }
  if (shown.mapped) {
    // Pixels the window system shows already are not sent again: a redraw that changed
    // nothing (a lamp drawn as it was) costs the window system nothing.
    const std::optional<SDL_Rect> changed = ChangedArea(shown.picture, picture);
    shown.picture = picture;
    if (changed) CopyToScreen(shown, *changed);
    return;
  }
  shown.picture = picture;
  CopyToScreen(shown);
  if (!shown.mapped) {
    // Shown and active, as a window that appears is.
    SDL_ShowWindow(shown.sdl);
    SDL_SetWindowInputFocus(shown.sdl);
    shown.mapped = true;
    // Some window managers place a window anew when it is mapped.
    SDL_SetWindowPosition(shown.sdl, bounds.left, bounds.top);
    CopyToScreen(shown);
  }
}

void ShownWindows::Create(Shown& shown, const os::RECT& bounds) {
  // Untitled at first: SDL is given a title only where X cannot be (WriteTitle).
  shown.sdl = SDL_CreateWindow("", bounds.left, bounds.top, Width(bounds) * shown.zoom,
                               Height(bounds) * shown.zoom, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!shown.sdl) return;
  shown.bounds = bounds;
  SetApplicationIcon(shown.sdl);
  WriteTitle(shown);
}

void ShownWindows::Place(Shown& shown, const os::RECT& bounds) {
  if (Width(bounds) != Width(shown.bounds) || Height(bounds) != Height(shown.bounds))
    SDL_SetWindowSize(shown.sdl, Width(bounds) * shown.zoom, Height(bounds) * shown.zoom);
  if (bounds.left != shown.bounds.left || bounds.top != shown.bounds.top)
    SDL_SetWindowPosition(shown.sdl, bounds.left, bounds.top);
  shown.bounds = bounds;
}

void ShownWindows::CopyToScreen(Shown& shown) {
  CopyToScreen(shown, SDL_Rect{0, 0, shown.picture.width, shown.picture.height});
}

// `area` is in the picture's own pixels, before magnifying, and its corner must lie at or right of
// and below (0, 0).
void ShownWindows::CopyToScreen(Shown& shown, const SDL_Rect& area) {
  // Asked for at every copy, because SDL invalidates a window's surface when the window is
  // resized.
  SDL_Surface* surface = SDL_GetWindowSurface(shown.sdl);
  if (!surface || shown.picture.pixels.empty()) return;
  const int zoom = shown.zoom;
  // Right after a resize the surface may still have the old size: copy what both cover.
  SDL_Rect copied = area;
  // With x 90 and w 20 in a picture 120 wide, a surface 300 wide at zoom 3 covers 100 pixels:
  // min(110, 100) - 90 leaves 10.
  copied.w = std::min(copied.x + copied.w, std::min(surface->w / zoom, shown.picture.width)) - copied.x;
  copied.h = std::min(copied.y + copied.h, std::min(surface->h / zoom, shown.picture.height)) - copied.y;
  if (copied.w <= 0 || copied.h <= 0) return;
  const std::uint32_t* source =
      shown.picture.pixels.data() + static_cast<std::size_t>(copied.y) * shown.picture.width + copied.x;
  // Rows of the area lie inside the full picture, so the step from one to the next is the
  // picture's width, not the area's.
  int sourcePitch = shown.picture.width * 4;
  std::vector<std::uint32_t> magnified;
  if (zoom > 1) {
    // Holds the copied area alone, so its pitch is the area's magnified width. The vector is
    // declared outside this block because `source` points into it until the conversion is done.
    magnified = Magnified(shown.picture, copied, zoom);
    source = magnified.data();
    sourcePitch = copied.w * zoom * 4;
  }
  SDL_Rect onScreen{copied.x * zoom, copied.y * zoom, copied.w * zoom, copied.h * zoom};
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  // The high byte of a picture's pixel is ignored: SDL's RGB888 takes 32 bits a pixel and leaves
  // the top 8 unused.
  SDL_ConvertPixels(onScreen.w, onScreen.h, SDL_PIXELFORMAT_RGB888, source, sourcePitch, surface->format->format,
                    static_cast<Uint8*>(surface->pixels) + onScreen.y * surface->pitch + onScreen.x * bytesPerPixel,
                    surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurfaceRects(shown.sdl, &onScreen, 1);
}

std::optional<SDL_Rect> ShownWindows::ChangedArea(const os::Framebuffer& before, const os::Framebuffer& after) {
  if (before.width != after.width || before.height != after.height || before.pixels.size() != after.pixels.size())
    return SDL_Rect{0, 0, after.width, after.height};
  // The box starts inside out, so the first differing pixel sets all its sides; `bottom` still at
  // -1 afterwards means that no row differed.
  int left = after.width, top = after.height, right = -1, bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    const std::uint32_t* was = before.pixels.data() + static_cast<std::size_t>(y) * after.width;
    const std::uint32_t* is = after.pixels.data() + static_cast<std::size_t>(y) * after.width;
    if (std::equal(is, is + after.width, was)) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < after.width; ++x) {
      if (is[x] == was[x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (bottom < 0) return std::nullopt;
  // Both ends are inclusive, hence the + 1: pixels that differ at (3, 2) and (7, 5) give x 3, y 2,
  // w 5, h 4.
  return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

void ShownWindows::Forget(os::HWND window) {
  auto it = windows_.find(window.value);
  if (it == windows_.end()) return;
  if (it->second.sdl) SDL_DestroyWindow(it->second.sdl);
  windows_.erase(it);
}

void ShownWindows::SetTitle(os::HWND window, const std::string& title) {
  Shown& shown = windows_[window.value];
  shown.title = title;
  if (shown.sdl) WriteTitle(shown);
}

void ShownWindows::WriteTitle(Shown& shown) {
  if (!WriteWindowTitle(shown.sdl, shown.title)) SDL_SetWindowTitle(shown.sdl, shown.title.c_str());
}

void ShownWindows::Raise(os::HWND window) {
  auto it = windows_.find(window.value);
  if (it == windows_.end() || !it->second.sdl || !it->second.mapped) return;
  SDL_RaiseWindow(it->second.sdl);
  // Also where no window manager answers the request to activate it.
  SDL_SetWindowInputFocus(it->second.sdl);
}

void ShownWindows::Refresh(Uint32 sdlWindowId) {
  for (auto& [handle, shown] : windows_)
    if (shown.sdl && shown.mapped && SDL_GetWindowID(shown.sdl) == sdlWindowId) CopyToScreen(shown);
}

void ShownWindows::Moved(Uint32 sdlWindowId, int x, int y) {
  for (auto& [handle, shown] : windows_) {
    if (!shown.sdl || SDL_GetWindowID(shown.sdl) != sdlWindowId) continue;
    const os::POINT now = WindowPlaceNow(shown.sdl).value_or(os::POINT{x, y});
    if (now.x == shown.bounds.left && now.y == shown.bounds.top) return;
    shown.bounds =
        os::RECT{now.x, now.y, now.x + Width(shown.bounds), now.y + Height(shown.bounds)};
    os::input::WindowMoved(os::HWND{handle}, now.x, now.y);
    return;
  }
}

SDL_Window* ShownWindows::AnyWindow() const {
  for (const auto& [handle, shown] : windows_)
    if (shown.sdl) return shown.sdl;
  return nullptr;
}

std::optional<os::HWND> ShownWindows::WindowFor(Uint32 sdlWindowId) const {
  for (const auto& [handle, shown] : windows_)
    if (shown.sdl && SDL_GetWindowID(shown.sdl) == sdlWindowId) return os::HWND{handle};
  return std::nullopt;
}

int ShownWindows::Zoom() {
  const std::optional<int> chosen = os::WindowZoom();
  // A chosen zoom of 0 or less falls through to the desktop's scale.
  if (chosen && *chosen > 0) return *chosen;
  if (!desktopZoom_) desktopZoom_ = ZoomForDesktop(DesktopScaleHintsNow());
  return *desktopZoom_;
}

void ShownWindows::Rezoom() {
  const int zoom = Zoom();
  for (auto& [handle, shown] : windows_) {
    // Hidden windows are resized too: Place compares unmagnified bounds and would not notice that
    // the zoom had changed.
    if (!shown.sdl || shown.zoom == zoom) continue;
    shown.zoom = zoom;
    // Resized alone, the window keeps its top left corner.
    SDL_SetWindowSize(shown.sdl, Width(shown.bounds) * zoom, Height(shown.bounds) * zoom);
    // ChangedArea compares pictures without their zoom, so an unchanged picture would not be
    // copied at the new size by the next presentation.
    if (shown.mapped) CopyToScreen(shown);
  }
}

std::optional<backends::ZoomedPlace> ShownWindows::PlaceOf(Uint32 sdlWindowId) const {
  for (const auto& [handle, shown] : windows_)
    if (shown.sdl && SDL_GetWindowID(shown.sdl) == sdlWindowId)
      return backends::ZoomedPlace{os::POINT{shown.bounds.left, shown.bounds.top}, shown.zoom};
  return std::nullopt;
}

}  // namespace sdl_backend
