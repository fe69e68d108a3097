// Kept apart from the rest of the backend: the X11 headers that SDL_syswm.h brings in define
// names (Display, None, Bool, ...) that would clash with ours.
#include "backends/sdl/WindowSystemPointer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdl_backend {

void RequestWindowSystemEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

std::optional<PointerEvent> PointerEventIn(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  if (event.type == MotionNotify) {
    return PointerEvent{PointerEvent::Move, os::input::MouseButton::Left, POINT{event.xmotion.x_root, event.xmotion.y_root}};
  }
  if (event.type != ButtonPress && event.type != ButtonRelease) return std::nullopt;
  PointerEvent pointer;
  pointer.kind = event.type == ButtonPress ? PointerEvent::ButtonDown : PointerEvent::ButtonUp;
  pointer.screen = POINT{event.xbutton.x_root, event.xbutton.y_root};
  switch (event.xbutton.button) {
    case Button1: pointer.button = os::input::MouseButton::Left; break;
    case Button2: pointer.button = os::input::MouseButton::Middle; break;
    case Button3: pointer.button = os::input::MouseButton::Right; break;
    default: return std::nullopt;  // the wheel and extra buttons
  }
  return pointer;
#else
  (void)message;
  return std::nullopt;
#endif
}

}  // namespace sdl_backend
