// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop of its own for a test: an Xvfb server on a display that it picks itself, stopped
// with the object, with a second X screen or a window manager if the test asks for one, and
// what a test does on it: finding windows, reading their place, size, screen and title, moving
// and clicking the pointer, typing, asking a window to close as a window manager would, and
// taking screenshots.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace e2e {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

  std::uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool SameIn(const Screenshot& other, int left, int top, int width, int height) const;
};

struct WindowGeometry {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int screen = 0;  // the X screen that the window is on
};

class XvfbDesktop {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  struct ScreenSize {
    int width = 0;
    int height = 0;
  };

  XvfbDesktop();
  // A server of two X screens, the first kWidth x kHeight: each with its own root window, its
  // own size and coordinates from (0, 0). Programs and tools use the first until UseScreen
  // says otherwise.
  explicit XvfbDesktop(ScreenSize secondScreen);
  ~XvfbDesktop();

  XvfbDesktop(const XvfbDesktop&) = delete;
  XvfbDesktop& operator=(const XvfbDesktop&) = delete;

  bool Running() const { return !display_.empty(); }
  // Starts Debian's openbox with its own settings, as a user's desktop has a window manager;
  // false when it does not take over the screen.
  bool StartWindowManager();
  // The X server goes away, as at a logout or when it crashes.
  void StopServer();
  // What programs and tools started from now on are given as DISPLAY: the screen's number
  // after the server's (":N.1") once UseScreen chose one, else the server's alone (":N").
  void UseScreen(int screen);
  const std::string& Display() const { return display_; }
  // The size of the screen in use.
  int Width() const { return screens_[screen_].width; }
  int Height() const { return screens_[screen_].height; }
  // The environment a program on this desktop needs.
  std::map<std::string, std::string> Environment() const;

  // Drags with the left button from one point to another while Alt is held, which the window
  // manager takes as a move of the window under the pointer.
  void AltDrag(int fromX, int fromY, int toX, int toY) const;

  // Runs xdotool with the arguments, its pointer moves on the screen in use; returns its output.
  std::string Xdotool(const std::vector<std::string>& arguments) const;
  // Waits for a shown window with this exact title; its X window id.
  std::optional<std::string> WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;
  std::optional<WindowGeometry> Geometry(const std::string& window) const;
  std::string Title(const std::string& window) const;
  // The value of a window property as xprop prints it.
  std::string Property(const std::string& window, const std::string& property) const;

  // WM_DELETE_WINDOW through WM_PROTOCOLS, as a window manager sends when the user closes a
  // window.
  bool RequestClose(const std::string& window) const;

  // The whole screen in use.
  Screenshot TakeScreenshot() const;
  // A part of the screen straight from the server, fast enough to follow a lamp that is lit
  // for a few tens of milliseconds; its pixels are numbered from the area's top left corner.
  // Empty for an area that is not all on the screen.
  Screenshot Capture(int left, int top, int width, int height) const;

 private:
  explicit XvfbDesktop(std::vector<ScreenSize> screens);

  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string serverDisplay_;  // ":N"
  std::string display_;
  std::vector<ScreenSize> screens_;
  std::size_t screen_ = 0;
  TempFolder windowManagerHome_;
};

}  // namespace e2e
