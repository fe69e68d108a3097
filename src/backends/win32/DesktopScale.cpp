// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/DesktopScale.h"

#include <algorithm>
#include <cmath>

#include "os/WindowZoom.h"

namespace win32_backend {
namespace {

constexpr unsigned kPlainDpi = 96;

// A function of user32 that older Windows lacks: looked up when it is run.
template <class Function>
Function User32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

int ZoomForDpi(unsigned dpi) {
  if (dpi == 0) return 1;
  const long zoom = std::lround(static_cast<double>(dpi) / kPlainDpi);
  return static_cast<int>(std::clamp(zoom, 1L, static_cast<long>(os::kLargestWindowZoom)));
}

unsigned DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow && window) {
    if (const UINT dpi = getDpiForWindow(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kPlainDpi;
}

void BecomeAwareOfEachMonitorsDpi() {
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 (Windows 10 1703), else the first version.
  using SetContextFunction = BOOL(WINAPI*)(HANDLE);
  if (const auto setContext = User32Function<SetContextFunction>("SetProcessDpiAwarenessContext")) {
    if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
    if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3)))) return;
  }
  using SetAwareFunction = BOOL(WINAPI*)();
  if (const auto setAware = User32Function<SetAwareFunction>("SetProcessDPIAware")) setAware();
}

}  // namespace win32_backend
