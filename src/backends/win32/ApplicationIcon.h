// SPDX-License-Identifier: GPL-3.0-or-later
// The application's icon on a window, as the sdl screen gives its windows: made from the
// identity's icon image (os/ApplicationIdentity.h), at the sizes Windows asks for the title
// bar and the task bar (small) and for Alt+Tab (big).
#pragma once

#include <windows.h>

namespace win32_backend {

class ApplicationIcon {
 public:
  ApplicationIcon() = default;
  ~ApplicationIcon();
  ApplicationIcon(const ApplicationIcon&) = delete;
  ApplicationIcon& operator=(const ApplicationIcon&) = delete;

  // Sets both icons of the window; made on first use, kept for every later window.
  void SetOn(HWND window);

 private:
  HICON big_ = nullptr;
  HICON small_ = nullptr;
  bool made_ = false;
};

}  // namespace win32_backend
