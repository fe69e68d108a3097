#include "backends/sdl/EventTranslator.h"

#include "backends/sdl/KeyMap.h"
#include "os/ScreenBackend.h"

namespace sdl_backend {
namespace {

os::input::MouseButton ButtonOf(Uint8 sdlButton, bool& known) {
  known = true;
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return os::input::MouseButton::Left;
    case SDL_BUTTON_RIGHT: return os::input::MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return os::input::MouseButton::Middle;
    default: known = false; return os::input::MouseButton::Left;
  }
}

POINT WhereSdlPutsIt(Uint32 sdlWindowId, int x, int y) {
  int left = 0;
  int top = 0;
  if (SDL_Window* window = SDL_GetWindowFromID(sdlWindowId)) SDL_GetWindowPosition(window, &left, &top);
  return POINT{left + x, top + y};
}

}  // namespace

bool EventTranslator::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_SYSWMEVENT:
      if (event.syswm.msg) {
        if (const auto pointer = PointerEventIn(*event.syswm.msg)) {
          windowSystemPointer_ = true;
          return Pointer(*pointer, SDL_GetMouseFocus());
        }
      }
      return false;
    case SDL_MOUSEMOTION: return !windowSystemPointer_ && SdlMouseMotion(event.motion);
    case SDL_MOUSEBUTTONDOWN: return !windowSystemPointer_ && SdlMouseButton(event.button, true);
    case SDL_MOUSEBUTTONUP: return !windowSystemPointer_ && SdlMouseButton(event.button, false);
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

bool EventTranslator::Pointer(const PointerEvent& event, SDL_Window* window) {
  switch (event.kind) {
    case PointerEvent::Move:
      // As in the window system's own queue, only the last of the moves that wait is handed on.
      if (MoreMotionWaits()) return false;
      os::input::MouseMove(event.screen.x, event.screen.y);
      return true;
    case PointerEvent::ButtonDown:
      if (event.button == os::input::MouseButton::Left) Capture(window);
      os::input::MouseButtonDown(event.button, event.screen.x, event.screen.y);
      return true;
    case PointerEvent::ButtonUp:
      if (event.button == os::input::MouseButton::Left) ReleaseCapture();
      os::input::MouseButtonUp(event.button, event.screen.x, event.screen.y);
      return true;
  }
  return false;
}

bool EventTranslator::SdlMouseMotion(const SDL_MouseMotionEvent& event) {
  if (MoreMotionWaits()) return false;
  const POINT at = WhereSdlPutsIt(event.windowID, event.x, event.y);
  os::input::MouseMove(at.x, at.y);
  return true;
}

bool EventTranslator::SdlMouseButton(const SDL_MouseButtonEvent& event, bool down) {
  bool known = false;
  const os::input::MouseButton button = ButtonOf(event.button, known);
  if (!known) return false;
  if (button == os::input::MouseButton::Left) down ? Capture(SDL_GetWindowFromID(event.windowID)) : ReleaseCapture();
  const POINT at = WhereSdlPutsIt(event.windowID, event.x, event.y);
  down ? os::input::MouseButtonDown(button, at.x, at.y) : os::input::MouseButtonUp(button, at.x, at.y);
  return true;
}

bool EventTranslator::MoreMotionWaits() const {
  SDL_Event next[4];
  const int count = SDL_PeepEvents(next, 4, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < count; ++i) {
    if (next[i].type == SDL_MOUSEMOTION && !windowSystemPointer_) return true;
    if (next[i].type != SDL_SYSWMEVENT || !next[i].syswm.msg) continue;
    if (const auto pointer = PointerEventIn(*next[i].syswm.msg)) return pointer->kind == PointerEvent::Move;
  }
  return false;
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
