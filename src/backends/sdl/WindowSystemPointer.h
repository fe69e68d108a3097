// Pointer input as the window system's own events give it. X11 events carry the pointer's
// screen position (SDL passes them on as SDL_SYSWMEVENT), and while a button is held the X
// server hands the pointer's events to the window that took the press, also outside it. SDL's
// mouse events carry only a position relative to where the window stood at the time, which
// lags behind while the window is being dragged, and SDL leaves out moves beyond the window
// whenever it does not count the window as capturing the mouse.
#pragma once

#include <SDL_events.h>

#include <optional>

#include "os/ScreenBackend.h"
#include "os/Types.h"

namespace sdl_backend {

struct PointerEvent {
  enum Kind { Move, ButtonDown, ButtonUp } kind = Move;
  os::input::MouseButton button = os::input::MouseButton::Left;
  POINT screen;
};

// Asks SDL for the window system's events; only then does PointerEventIn find anything.
void RequestWindowSystemEvents();

// The pointer event in a message of the window system: a move, or a press or release of the
// left, middle or right button. nullopt for any other event, or on a window system whose
// events this does not read.
std::optional<PointerEvent> PointerEventIn(const SDL_SysWMmsg& message);

}  // namespace sdl_backend
