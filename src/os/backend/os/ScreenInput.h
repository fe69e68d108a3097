// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen backend hands os: the window system's raw input in screen coordinates, which
// the window table turns into messages for the right window, and its requests to close a
// window or to end the program. Called on the thread that started the screen, unless a
// function says otherwise.
#pragma once

#include <string_view>

#include "os/VirtualKeys.h"  // the codes that KeyDown and KeyUp take
#include "os/Vocabulary.h"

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
// goes up, carry the repeat flag (KF_REPEAT).
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
// Typed characters (UTF-8), one WM_CHAR each.
void Text(std::string_view utf8);

// The backend lost the mouse (the window was deactivated, say): the capture is cancelled,
// which its owner learns through WM_CANCELMODE.
void CancelMode();

// The window system moved the top-level window (the user moved it through the desktop's window
// manager, or that window manager placed it): its rectangle follows, and WM_MOVE is posted to it.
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
