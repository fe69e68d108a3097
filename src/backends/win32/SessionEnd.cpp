// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/SessionEnd.h"

#include "os/ScreenInput.h"

namespace win32_backend {
namespace {

constexpr wchar_t kSessionEndClass[] = L"PendulixSessionEnd";
// Longer than the program's end ever takes; Windows itself offers to end a program that holds
// the session's end up much longer.
constexpr DWORD kOrderlyEndMs = 60000;

}  // namespace

void SessionEnd::Start() {
  HANDLE thread = CreateThread(nullptr, 0, &SessionEnd::Run, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
}

DWORD WINAPI SessionEnd::Run(void*) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &SessionEnd::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kSessionEndClass;
  RegisterClassExW(&windowClass);
  // A top-level window, never shown: a message-only window would not hear the session end.
  if (!CreateWindowExW(0, kSessionEndClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

LRESULT CALLBACK SessionEnd::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wParam) {
        os::input::QuitRequested();
        // The process ends once the program has ended in order, and this thread with it.
        Sleep(kOrderlyEndMs);
      }
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace win32_backend
