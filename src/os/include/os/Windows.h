// SPDX-License-Identifier: GPL-3.0-or-later
// Windows and messages: a small window table (parents, rectangles, visible and enabled
// states, painting, timers, keyboard focus, mouse capture) and the per-thread queues through
// which messages reach the windows.
//
// A window belongs to the thread that created it. A message sent from another thread waits
// in that thread's queue of sent messages until the thread serves it, and the sender blocks
// until then. Posted messages and input wait in the queue until the thread's message loop
// takes them; paint requests and due timers come out of the loop only when nothing else is
// queued. After each batch of messages the loop hands every top-level window whose picture
// changed to the screen backend.
#pragma once

#include <functional>

#include "os/Types.h"
#include "os/WindowMessages.h"

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = std::function<void(HWND, UINT, UINT_PTR, DWORD)>;

// ---- Windows

// Makes a window owned by the calling thread; its messages go to `procedure`. A top-level
// window (null parent) is placed in screen coordinates and gets a framebuffer of its size; a
// child is placed in its parent's client area. WS_VISIBLE shows it, WS_DISABLED disables it.
// WM_SIZE and WM_MOVE are sent to the new window before CreateWindow returns.
HWND CreateWindow(HWND parent, int x, int y, int width, int height, DWORD style, WNDPROC procedure);
// Destroys the window's children first, then sends it WM_DESTROY and forgets it: its timers
// stop, it loses the focus and the capture, later messages to it are dropped, and a sender
// still waiting for it gets 0.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The window's text; for a top-level window, the title that the window system shows.
BOOL SetWindowText(HWND window, const char* text);
// Copies at most maxCount - 1 bytes of the text and a NUL; returns the bytes copied.
int GetWindowText(HWND window, char* text, int maxCount);
HWND GetParent(HWND window);

// Moves and sizes the window (unless SWP_NOMOVE / SWP_NOSIZE) and shows or hides it
// (SWP_SHOWWINDOW / SWP_HIDEWINDOW); sends WM_SIZE and WM_MOVE for what changed. A top-level
// window placed at HWND_TOP without SWP_NOZORDER is also raised above all others and
// activated in the window system.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);

// SW_SHOW or SW_HIDE; returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
// Visible itself and all its ancestors.
BOOL IsWindowVisible(HWND window);
// Sends WM_ENABLE when the state changes; disabling takes the focus and the capture away
// from the window and its children. Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
// Enabled itself and all its ancestors.
BOOL IsWindowEnabled(HWND window);

// ---- Painting

struct PAINTSTRUCT {
  BOOL fErase = FALSE;  // the background must be drawn first
  RECT rcPaint;         // the part to paint, in client coordinates
};

// Adds the rectangle (the whole client area for null) to the part of the window that must
// be painted, and asks for the background to be erased if `erase`. Child windows under it
// are invalidated too. Nothing happens for a window that is not visible.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Nothing of the window needs painting any more.
BOOL ValidateRect(HWND window, const RECT* rect);
// Whether part of the window waits to be painted, and which (the bounding rectangle).
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Takes the window's pending paint request; call it in the WM_PAINT handler. Until EndPaint
// (or the end of the WM_PAINT), drawing into the window changes only pixels within rcPaint.
void BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- Timers

// Starts (or restarts) the window's timer `id`: every `elapse` ms the window thread's loop
// delivers WM_TIMER for it, to `callback` when one is given, otherwise to the window. Returns
// `id`, or 0 when the timer cannot be made (no such window, id 0).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Keyboard focus and mouse capture

// Gives the keyboard focus to the window (null: to no window): WM_KILLFOCUS to the window
// that had it, then WM_SETFOCUS to the new one. A hidden or disabled window cannot take it.
// Returns the window that had the focus, or null when the focus did not move.
HWND SetFocus(HWND window);
HWND GetFocus();

// All mouse input goes to the window until the capture is released or taken by another
// window, which the former owner learns through WM_CAPTURECHANGED.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The high bit is set when the key (VK_SHIFT, VK_CONTROL, VK_MENU, a mouse button) was down
// as the input message that the calling thread last took from its queue happened.
SHORT GetKeyState(int virtualKey);

// ---- Messages

// Calls the window's procedure on the thread that owns the window and returns its result.
// From another thread it blocks until that thread has served it. 0 for no such window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the owner's message loop; FALSE for no such window. A null window
// posts to the calling thread's own queue.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Serves sent messages while it waits; returns FALSE when it takes WM_QUIT.
BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Serves sent messages, then takes (PM_REMOVE) or looks at a message without waiting.
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Calls the window procedure, or the timer's callback for WM_TIMER. After WM_PAINT the
// window counts as painted even if its handler did not call BeginPaint.
LRESULT DispatchMessage(const MSG* message);

// ---- Rectangles

BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* result, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, int dx, int dy);

// ---- System metrics

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;

// The virtual screen (the bounding rectangle of all displays) and its place; 0 for others.
int GetSystemMetrics(int index);

// ---- Monitors

using HMONITOR = Handle<struct MonitorTag>;
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;

// The monitor that shares the largest area with the rectangle; null when it shares none with
// any (MONITOR_DEFAULTTONULL, the only default offered).
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);

// ---- Message boxes

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr int IDOK = 1;
