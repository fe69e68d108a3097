#include "backends/sdl/EventTranslator.h"

#include "backends/sdl/KeyMap.h"
#include "backends/sdl/WindowSystemPointer.h"
#include "os/ScreenBackend.h"

namespace sdl_backend {
namespace {

// Where SDL places a point of the window's: right for a window that stands still, as it does
// when it is clicked.
POINT OnScreen(SDL_Window* window, int x, int y) {
  int left = 0;
  int top = 0;
  if (window) SDL_GetWindowPosition(window, &left, &top);
  return POINT{left + x, top + y};
}

}  // namespace

bool EventTranslator::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: return MouseMotion(event.motion);
    case SDL_MOUSEBUTTONDOWN: return MouseButton(event.button, true);
    case SDL_MOUSEBUTTONUP: return MouseButton(event.button, false);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const WORD key = VirtualKeyFor(event.key.keysym)) {
        event.type == SDL_KEYDOWN ? os::input::KeyDown(key) : os::input::KeyUp(key);
        return true;
      }
      return false;
    case SDL_TEXTINPUT: os::input::Text(event.text.text); return true;
    case SDL_WINDOWEVENT: WindowEvent(event.window); return false;
    case SDL_QUIT: os::input::QuitRequested(); return false;
    default: return false;
  }
}

bool EventTranslator::MouseMotion(const SDL_MouseMotionEvent& event) {
  // As in the window system's own queue, only the last of the moves that wait is handed on.
  if (MoreMotionWaits()) return false;
  SDL_Window* window = SDL_GetWindowFromID(event.windowID);
  // The window may be on its way to the pointer (a drag): where the pointer is now is right.
  const POINT at = PointerOnScreenNow(window).value_or(OnScreen(window, event.x, event.y));
  os::input::MouseMove(at.x, at.y);
  return true;
}

bool EventTranslator::MouseButton(const SDL_MouseButtonEvent& event, bool down) {
  os::input::MouseButton button;
  switch (event.button) {
    case SDL_BUTTON_LEFT: button = os::input::MouseButton::Left; break;
    case SDL_BUTTON_RIGHT: button = os::input::MouseButton::Right; break;
    case SDL_BUTTON_MIDDLE: button = os::input::MouseButton::Middle; break;
    default: return false;
  }
  SDL_Window* window = SDL_GetWindowFromID(event.windowID);
  if (button == os::input::MouseButton::Left) down ? Capture(window) : ReleaseCapture();
  const POINT at = OnScreen(window, event.x, event.y);
  down ? os::input::MouseButtonDown(button, at.x, at.y) : os::input::MouseButtonUp(button, at.x, at.y);
  return true;
}

bool EventTranslator::MoreMotionWaits() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_MOUSEMOTION;
}

void EventTranslator::WindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED: windows_.Refresh(event.windowID); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (leftHeld_) Capture(SDL_GetWindowFromID(event.windowID));
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ReleaseCapture();
      os::input::CancelMode();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (const auto window = windows_.WindowFor(event.windowID)) os::input::CloseRequested(*window);
      break;
    default: break;
  }
}

void EventTranslator::Capture(SDL_Window* window) {
  leftHeld_ = true;
  // SDL captures only for the window with the keyboard focus. A click gives a window the
  // focus, as a window manager would; without one, the capture comes with the focus.
  if (window && SDL_GetKeyboardFocus() != window) SDL_SetWindowInputFocus(window);
  if (!captured_) captured_ = SDL_CaptureMouse(SDL_TRUE) == 0;
}

void EventTranslator::ReleaseCapture() {
  leftHeld_ = false;
  if (!captured_) return;
  SDL_CaptureMouse(SDL_FALSE);
  captured_ = false;
}

}  // namespace sdl_backend
