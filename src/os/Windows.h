// Windows and messages: window handles with a window procedure, and the per-thread queues
// through which messages reach them.
//
// A window belongs to the thread that created it. A message sent from another thread waits
// in that thread's queue of sent messages until the thread serves it, and the sender blocks
// until then. Posted messages wait in the queue until the thread's message loop takes them.
#pragma once

#include <functional>

#include "os/Types.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct MSG {
  HWND hwnd;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};

// Makes a window owned by the calling thread; its messages go to `procedure`.
HWND CreateWindow(HWND parent, WNDPROC procedure);
// Sends WM_DESTROY to the window, then forgets it: later messages to it are dropped, and a
// sender still waiting for it gets 0.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);

// Calls the window's procedure on the thread that owns the window and returns its result.
// From another thread it blocks until that thread has served it. 0 for no such window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the owner's message loop; FALSE for no such window. A null window
// posts to the calling thread's own queue.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Serves sent messages while it waits; returns FALSE when it takes WM_QUIT.
BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Serves sent messages, then takes (PM_REMOVE) or looks at a posted one without waiting.
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessage(const MSG* message);
