// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/ShownWindows.h"

#include <algorithm>

#include "backends/win32/DesktopScale.h"
#include "backends/win32/Utf16.h"
#include "os/ScreenInput.h"
#include "os/WindowZoom.h"

namespace win32_backend {
namespace {

int Width(const os::RECT& rect) { return rect.right - rect.left; }
int Height(const os::RECT& rect) { return rect.bottom - rect.top; }

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The first and one past the last row where the pictures differ; nullopt when none does.
std::optional<std::pair<int, int>> ChangedRows(const os::Framebuffer& before, const os::Framebuffer& after) {
  if (before.width != after.width || before.height != after.height || before.pixels.size() != after.pixels.size())
    return std::pair{0, after.height};
  int top = after.height;
  int bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y) * after.width;
    if (std::equal(after.pixels.begin() + row, after.pixels.begin() + row + after.width, before.pixels.begin() + row))
      continue;
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom < 0) return std::nullopt;
  return std::pair{top, bottom + 1};
}

}  // namespace

void ShownWindows::Present(os::HWND window, const os::RECT& bounds, bool visible, const os::Framebuffer& picture) {
  Shown& shown = windows_[window.value];
  const bool showable = visible && Width(bounds) > 0 && Height(bounds) > 0;
  if (!showable) {
    if (shown.system && shown.mapped) ShowWindow(shown.system, SW_HIDE);
    shown.mapped = false;
    shown.picture = picture;
    return;
  }
  if (!shown.system) {
    Create(shown, bounds);
    if (!shown.system) return;
  } else {
    Place(shown, bounds);
  }
  if (shown.mapped) {
    // Rows the screen shows already are not painted again: a redraw that changed nothing (a
    // lamp drawn as it was) costs the window system nothing.
    const auto changed = ChangedRows(shown.picture, picture);
    shown.picture = picture;
    if (changed) Repaint(shown, changed->first, changed->second);
    return;
  }
  shown.picture = picture;
  // Shown and active, as a window that appears is.
  shown.mapped = true;
  ShowWindow(shown.system, SW_SHOW);
  SetForegroundWindow(shown.system);
  // Some window managers (wine's own desktop's, say) place a window anew when it is mapped.
  SetWindowPos(shown.system, nullptr, bounds.left, bounds.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Repaint(shown, 0, shown.picture.height);
}

void ShownWindows::Create(Shown& shown, const os::RECT& bounds) {
  shown.bounds = bounds;
  shown.zoom = ZoomFor(shown);
  // WS_EX_APPWINDOW: a window of its own in the task bar, managed like any other.
  shown.system = CreateWindowExW(WS_EX_APPWINDOW, kShownWindowClass, Wide(Utf16FromUtf8(shown.title)), WS_POPUP,
                                 bounds.left, bounds.top, Width(bounds) * shown.zoom, Height(bounds) * shown.zoom,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!shown.system) return;
  // Only now is the monitor known whose density counts.
  shown.dpi = DpiOf(shown.system);
  Resize(shown);
  icon_.SetOn(shown.system);
}

void ShownWindows::Place(Shown& shown, const os::RECT& bounds) {
  const bool resized = Width(bounds) != Width(shown.bounds) || Height(bounds) != Height(shown.bounds);
  const bool moved = bounds.left != shown.bounds.left || bounds.top != shown.bounds.top;
  shown.bounds = bounds;
  if (!resized && !moved) return;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!resized) flags |= SWP_NOSIZE;
  if (!moved) flags |= SWP_NOMOVE;
  SetWindowPos(shown.system, nullptr, bounds.left, bounds.top, Width(bounds) * shown.zoom,
               Height(bounds) * shown.zoom, flags);
}

int ShownWindows::ZoomFor(const Shown& shown) const {
  const std::optional<int> chosen = os::WindowZoom();
  if (chosen && *chosen > 0) return *chosen;
  return ZoomForDpi(shown.dpi);
}

void ShownWindows::Resize(Shown& shown) {
  const int zoom = ZoomFor(shown);
  RECT now{};
  GetWindowRect(shown.system, &now);
  if (zoom == shown.zoom && now.right - now.left == Width(shown.bounds) * zoom &&
      now.bottom - now.top == Height(shown.bounds) * zoom)
    return;
  shown.zoom = zoom;
  // Resized alone, the window keeps its top left corner.
  SetWindowPos(shown.system, nullptr, 0, 0, Width(shown.bounds) * zoom, Height(shown.bounds) * zoom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (shown.mapped) Repaint(shown, 0, shown.picture.height);
}

void ShownWindows::Repaint(const Shown& shown, int top, int bottom) {
  const RECT rows{0, top * shown.zoom, shown.picture.width * shown.zoom, bottom * shown.zoom};
  InvalidateRect(shown.system, &rows, FALSE);
  UpdateWindow(shown.system);
}

void ShownWindows::Paint(HWND system) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(system, &paint);
  const Shown* shown = Find(system);
  if (dc && shown && !shown->picture.pixels.empty()) {
    const os::Framebuffer& picture = shown->picture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top row first, as the framebuffer has it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Painting is clipped to what Windows asks for, so the whole picture is handed over.
    if (shown->zoom == 1) {
      SetDIBitsToDevice(dc, 0, 0, picture.width, picture.height, 0, 0, 0, picture.height, picture.pixels.data(),
                        &info, DIB_RGB_COLORS);
    } else {
      // Each pixel a sharp block, the nearest neighbour and nothing smoothed.
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, 0, 0, picture.width * shown->zoom, picture.height * shown->zoom, 0, 0, picture.width,
                    picture.height, picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
  }
  EndPaint(system, &paint);
}

void ShownWindows::Forget(os::HWND window) {
  auto it = windows_.find(window.value);
  if (it == windows_.end()) return;
  HWND system = it->second.system;
  windows_.erase(it);
  if (system) DestroyWindow(system);
}

void ShownWindows::SetTitle(os::HWND window, const std::string& title) {
  Shown& shown = windows_[window.value];
  shown.title = title;
  if (shown.system) SetWindowTextW(shown.system, Wide(Utf16FromUtf8(title)));
}

void ShownWindows::Raise(os::HWND window) {
  auto it = windows_.find(window.value);
  if (it == windows_.end() || !it->second.system || !it->second.mapped) return;
  SetWindowPos(it->second.system, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(it->second.system);
}

void ShownWindows::Moved(HWND system, int x, int y) {
  // A minimized window stands far off the screen, which is no place of its own.
  if (IsIconic(system)) return;
  for (auto& [handle, shown] : windows_) {
    if (shown.system != system) continue;
    if (x == shown.bounds.left && y == shown.bounds.top) return;
    shown.bounds = os::RECT{x, y, x + Width(shown.bounds), y + Height(shown.bounds)};
    os::input::WindowMoved(os::HWND{handle}, x, y);
    return;
  }
}

void ShownWindows::DpiChanged(HWND system, unsigned dpi) {
  Shown* shown = Find(system);
  if (!shown) return;
  shown->dpi = dpi;
  Resize(*shown);
}

void ShownWindows::DisplaysChanged() {
  for (auto& [handle, shown] : windows_) {
    if (!shown.system) continue;
    shown.dpi = DpiOf(shown.system);
    Resize(shown);
  }
}

void ShownWindows::Rezoom() {
  for (auto& [handle, shown] : windows_)
    if (shown.system) Resize(shown);
}

std::optional<os::HWND> ShownWindows::WindowFor(HWND system) const {
  for (const auto& [handle, shown] : windows_)
    if (shown.system == system) return os::HWND{handle};
  return std::nullopt;
}

int ShownWindows::ZoomOf(HWND system) const {
  const Shown* shown = Find(system);
  return shown ? shown->zoom : 1;
}

std::optional<backends::ZoomedPlace> ShownWindows::PlaceOf(HWND system) const {
  const Shown* shown = Find(system);
  if (!shown) return std::nullopt;
  return backends::ZoomedPlace{os::POINT{shown->bounds.left, shown->bounds.top}, shown->zoom};
}

ShownWindows::Shown* ShownWindows::Find(HWND system) {
  for (auto& [handle, shown] : windows_)
    if (shown.system == system) return &shown;
  return nullptr;
}

const ShownWindows::Shown* ShownWindows::Find(HWND system) const {
  for (const auto& [handle, shown] : windows_)
    if (shown.system == system) return &shown;
  return nullptr;
}

}  // namespace win32_backend
