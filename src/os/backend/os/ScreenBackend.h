// What the window manager and a screen backend say to each other: the backend shows the
// framebuffers of top-level windows and feeds raw input in screen coordinates, which the
// window manager turns into messages for the right window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Surface.h"
#include "os/Types.h"

namespace os::screen_backend {

// Provided by the backend: the thread that started the backend has nothing queued. Waits until
// the backend has turned input into messages for it (through os::input), Wake is called, or
// `timeoutMs` has passed (nullopt: no limit). Called on that thread only.
void WaitForInput(std::optional<DWORD> timeoutMs);
// Provided by the backend, callable from any thread: a WaitForInput in progress or the next
// one returns at once.
void Wake();

// Provided by the backend. Called on the window's thread after a batch of messages when the
// window's picture, place or visibility changed since the last call.
void Present(HWND window, const RECT& screenBounds, bool visible, const Framebuffer& picture);
// Provided by the backend: the window is gone.
void Forget(HWND window);
// Provided by the backend, called like Present (and before it): the window's title.
void SetTitle(HWND window, const std::string& title);
// Provided by the backend, called like Present (and after it): the window goes above every
// other window and becomes the active one.
void Raise(HWND window);

// Provided by the backend: gets the screen ready before the first window, on the thread that
// will make the windows and run their message loop; the text of the failure (one line that
// says what is wrong and what to do) when there is no screen to show windows on. Without a
// successful start the backend shows nothing.
std::optional<std::string> Start();

// Provided by the backend: the bounding rectangle of all displays, in screen coordinates.
RECT VirtualScreen();
// Provided by the backend: each display's rectangle, in screen coordinates.
std::vector<RECT> Monitors();

// Provided by the backend: a backend that answers message boxes itself (the headless one, for
// tests) gives its answer; nullopt lets the application show the box in a window of its own.
std::optional<int> AnswerMessageBox(const std::string& text, const std::string& caption);

// Provided by the backend: the system clipboard's text (UTF-8).
std::string GetClipboardText();
void SetClipboardText(const std::string& text);

}  // namespace os::screen_backend

namespace os::input {

enum class MouseButton { Left, Right, Middle };

// Called by the backend with screen coordinates. The message goes to the window that holds
// the mouse capture, otherwise to the deepest visible window under the point; input for a
// disabled window is dropped.
void MouseMove(int screenX, int screenY);
void MouseButtonDown(MouseButton button, int screenX, int screenY);
void MouseButtonUp(MouseButton button, int screenX, int screenY);

// Called by the backend; keys go to the window with the keyboard focus. A key-down of
// Backspace, Tab, Enter or Escape, and of a letter while Ctrl is held, is followed by the
// control character it types (Ctrl+C gives 3, Ctrl+V 22, Ctrl+X 24). A key-down of a key that
// is down already is its auto-repeat: its messages, and the characters typed until the key
// goes up, carry KF_REPEAT.
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
// Typed characters (UTF-8), one WM_CHAR each.
void Text(std::string_view utf8);

// The backend lost the mouse (the window was deactivated, say): the capture is cancelled,
// which its owner learns through WM_CANCELMODE.
void CancelMode();

// The window system moved the top-level window (the user moved it through the window manager,
// or the window manager placed it): its rectangle follows, and WM_MOVE is posted to it.
void WindowMoved(HWND window, int screenX, int screenY);

// The window system asks the window to close: WM_CLOSE is posted to it.
void CloseRequested(HWND window);
// The user or the system asks the program to end (a termination signal, the session ending):
// WM_CLOSE is posted to each top-level window of the thread that started the screen, or to the
// first one it makes. A second request ends the process at once with `statusIfSecond`.
void QuitRequested(int statusIfSecond = 1);
// The display went away: the program is asked to end as by QuitRequested (unless it is ending
// already), and its orderly end gives the status 1. Nothing is shown any more.
void DisplayLost();

}  // namespace os::input

namespace os {

// When the calling thread's next timer is due (the clock's milliseconds), if it has one.
std::optional<std::uint64_t> NextTimerDue();

}  // namespace os
