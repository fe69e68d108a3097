// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include "os/ScreenBackend.h"
#include "os/Windows.h"

// Answers size and monitor queries from the rectangles that the screen backend reports, asked anew
// on each call.
int GetSystemMetrics(int index) {
  const RECT screen = os::screen_backend::VirtualScreen();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.bottom - screen.top;
    case SM_XVIRTUALSCREEN: return screen.left;
    case SM_YVIRTUALSCREEN: return screen.top;
    default: return 0;
  }
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD) {
  if (!rect) return HMONITOR{};
  HMONITOR best;
  long bestArea = 0;
  const std::vector<RECT> monitors = os::screen_backend::Monitors();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    RECT shared;
    if (!IntersectRect(&shared, rect, &monitors[i])) continue;
    // The cast makes the product a long, not an int.
    const long area = static_cast<long>(shared.right - shared.left) * (shared.bottom - shared.top);
    // Strictly greater, so of two monitors with equal shares the earlier one stays.
    if (area > bestArea) {
      bestArea = area;
      // Index plus one: the first monitor is 1, not 0.
      best = HMONITOR{i + 1};
    }
  }
  return best;
}
