// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/Display.h"

#include <algorithm>

#include "backends/win32/DesktopScale.h"

namespace win32_backend {
namespace {

std::string NoDesktopFound(DWORD error) {
  return "no display found: Windows gives this program no desktop to show its window on (error " +
         std::to_string(error) + "); start it from a desktop session";
}

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT area, LPARAM monitors) {
  reinterpret_cast<std::vector<os::RECT>*>(monitors)->push_back(
      os::RECT{area->left, area->top, area->right, area->bottom});
  return TRUE;
}

}  // namespace

Display& Display::Instance() {
  // Never destroyed: its windows live until the process ends.
  static Display* display = new Display;
  return *display;
}

std::string Display::Start() {
  if (started_) return {};
  BecomeAwareOfEachMonitorsDpi();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Display::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kShownWindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return NoDesktopFound(GetLastError());
  // A window of the desktop's, hidden, shows that windows can be made: Windows refuses them
  // where there is no desktop (a service's session).
  clipboardOwner_ = CreateWindowExW(0, kShownWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!clipboardOwner_) return NoDesktopFound(GetLastError());
  wakeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!wakeEvent_) return NoDesktopFound(GetLastError());
  sessionEnd_.Start();
  screenThread_ = GetCurrentThreadId();
  started_ = true;
  return {};
}

LRESULT CALLBACK Display::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Display& display = Instance();
  if (window == display.clipboardOwner_ || !display.windows_.WindowFor(window)) {
    // Not yet, or no longer, a window of os's: only what every window needs.
    if (message == WM_CLOSE || message == WM_ENDSESSION) return 0;
    if (message == WM_QUERYENDSESSION) return TRUE;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return display.translator_.Handle(window, message, wParam, lParam);
}

void Display::WaitForInput(std::optional<os::DWORD> timeoutMs) {
  if (!started_) return;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (DispatchWaiting()) return;
    DWORD wait = INFINITE;
    if (timeoutMs) {
      const ULONGLONG passed = GetTickCount64() - start;
      if (passed >= *timeoutMs) return;
      wait = static_cast<DWORD>(std::min<ULONGLONG>(*timeoutMs - passed, INFINITE - 1));
    }
    // MWMO_INPUTAVAILABLE: also for messages that came before the wait and were not taken yet.
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &wakeEvent_, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0 || woken == WAIT_TIMEOUT || woken == WAIT_FAILED) return;
  }
}

bool Display::DispatchWaiting() {
  // What os is handed (input, a window's move, a request to close) wakes it, which on this
  // thread ends the wait.
  wokenWithin_ = false;
  MSG message;
  // One piece of input at a time: the window table sends mouse input to a window by the
  // windows' places and the capture as they stand when the input comes in, so the loop must
  // have handled the input before (which may have moved a window or taken the capture).
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;  // os ends its loop by messages of its own
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (wokenWithin_) return true;
  }
  // Messages sent from elsewhere are handled inside PeekMessage.
  return wokenWithin_;
}

void Display::Wake() {
  if (!started_) return;
  if (GetCurrentThreadId() == screenThread_) {
    wokenWithin_ = true;
    return;
  }
  SetEvent(wakeEvent_);
}

os::RECT Display::VirtualScreen() const {
  if (!started_) return os::RECT{};
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return os::RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::vector<os::RECT> Display::Monitors() const {
  std::vector<os::RECT> monitors;
  if (!started_) return monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

}  // namespace win32_backend
