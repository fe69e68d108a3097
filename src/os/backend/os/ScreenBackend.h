// SPDX-License-Identifier: GPL-3.0-or-later
// What os asks of a screen backend: to show the framebuffers of top-level windows, wait for
// the window system's input, keep the clipboard, and tell the screen's size. The backend
// hands that input back through os/ScreenInput.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Surface.h"
#include "os/Vocabulary.h"

namespace os::screen_backend {

// Provided by the backend: the thread that started the backend has nothing queued. Waits until
// the backend has turned input into messages for it (through os/ScreenInput.h), Wake is called, or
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

// Provided by the backend: the system clipboard's text (UTF-8).
std::string GetClipboardText();
void SetClipboardText(const std::string& text);

}  // namespace os::screen_backend
