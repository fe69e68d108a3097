#include "os/ScreenBackend.h"
#include "os/Windows.h"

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
