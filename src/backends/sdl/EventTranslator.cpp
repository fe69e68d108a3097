// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/EventTranslator.h"

#include "backends/sdl/KeyMap.h"
#include "backends/sdl/x11/WindowSystemPointer.h"
#include "os/ScreenInput.h"
#include "os/WindowZoom.h"

namespace sdl_backend {
namespace {

// Where SDL places a point of the window's: right for a window that stands still, as it does
// when it is clicked.
os::POINT OnScreen(SDL_Window* window, int x, int y) {
  int left = 0;
  int top = 0;
  if (window) SDL_GetWindowPosition(window, &left, &top);
  return os::POINT{left + x, top + y};
}

}  // namespace

bool EventTranslator::Translate(const SDL_Event& event) {
  if (const auto taken = zoomKeys_.Take(event, windows_.Zoom())) {
    if (taken->chosen) {
      os::SetWindowZoom(taken->chosen);
      windows_.Rezoom();
    }
    return false;
  }
  switch (event.type) {
    case SDL_MOUSEMOTION: return MouseMotion(event.motion);
    case SDL_MOUSEBUTTONDOWN: return MouseButton(event.button, true);
    case SDL_MOUSEBUTTONUP: return MouseButton(event.button, false);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const os::WORD key = VirtualKeyFor(event.key.keysym)) {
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
  const os::POINT screen = PointerOnScreenNow(window).value_or(OnScreen(window, event.x, event.y));
  const os::POINT at = ForWindowTable(window, screen);
  lastMove_ = at;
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
  if (button == os::input::MouseButton::Left && !down && leftHeld_) {
    // A move that went elsewhere while SDL's grab had lapsed: the release comes where the
    // pointer went.
    SDL_Window* held = SDL_GetWindowFromID(heldWindow_);
    const auto now = PointerOnScreenNow(held);
    if (now && ForWindowTable(held, *now) != lastMove_) {
      lastMove_ = ForWindowTable(held, *now);
      os::input::MouseMove(lastMove_.x, lastMove_.y);
    }
  }
  if (button == os::input::MouseButton::Left) down ? Capture(window) : ReleaseCapture();
  const os::POINT screen = OnScreen(window, event.x, event.y);
  const auto place = window ? windows_.PlaceOf(SDL_GetWindowID(window)) : std::nullopt;
  const os::POINT at = down && place ? pointerZoom_.Press(SDL_GetWindowID(window), *place, screen)
                                 : ForWindowTable(window, screen);
  down ? os::input::MouseButtonDown(button, at.x, at.y) : os::input::MouseButtonUp(button, at.x, at.y);
  if (!down) pointerZoom_.Release();
  return true;
}

bool EventTranslator::MoreMotionWaits() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_MOUSEMOTION;
}

void EventTranslator::WindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED: windows_.Refresh(event.windowID); break;
    case SDL_WINDOWEVENT_MOVED: windows_.Moved(event.windowID, event.data1, event.data2); break;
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
  heldWindow_ = window ? SDL_GetWindowID(window) : 0;
  lastPointerCheck_ = SDL_GetTicks();
  lostReleaseDelivered_ = false;
  // SDL captures only for the window with the keyboard focus. A click gives a window the
  // focus, as a window manager would; without one, the capture comes with the focus.
  if (window && SDL_GetKeyboardFocus() != window) SDL_SetWindowInputFocus(window);
  if (!captured_) captured_ = SDL_CaptureMouse(SDL_TRUE) == 0;
}

void EventTranslator::KeepPointerGrab(const SDL_Event& taken) {
  if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) == 0) return;
  auto entered = [](const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_ENTER;
  };
  if (entered(taken)) {
    GrabPointer(SDL_GetWindowFromID(taken.window.windowID));
    return;
  }
  SDL_Event waiting[64];
  const int count = SDL_PeepEvents(waiting, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < count; ++i) {
    if (entered(waiting[i])) {
      GrabPointer(SDL_GetWindowFromID(waiting[i].window.windowID));
      return;
    }
  }
}

void EventTranslator::FollowHeldButton() {
  constexpr Uint32 kCheckEveryMs = 50;
  if (!leftHeld_ || SDL_GetTicks() - lastPointerCheck_ < kCheckEveryMs) return;
  lastPointerCheck_ = SDL_GetTicks();
  SDL_Window* window = SDL_GetWindowFromID(heldWindow_);
  const auto pointer = PointerStateNow(window);
  if (!pointer) return;
  // What came here before the answer is taken in; it is handled first.
  SDL_PumpEvents();
  KeepPointerGrab(SDL_Event{});
  SDL_Event waiting;
  if (SDL_PeepEvents(&waiting, 1, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP) == 1) return;
  // The moves that went elsewhere end where the pointer is now, also one before a release;
  // and a window dragged by the pointer catches up with it.
  const os::POINT at = ForWindowTable(window, pointer->screen);
  if (at != lastMove_) {
    lastMove_ = at;
    os::input::MouseMove(lastMove_.x, lastMove_.y);
  }
  if (pointer->leftDown) return;
  if (!lostReleaseDelivered_) {
    DeliverLostLeftRelease(window);
    lostReleaseDelivered_ = true;
    return;
  }
  // SDL did not take it: the window table gets the release all the same.
  ReleaseCapture();
  os::input::MouseButtonUp(os::input::MouseButton::Left, at.x, at.y);
  pointerZoom_.Release();
}

os::POINT EventTranslator::ForWindowTable(SDL_Window* window, os::POINT screen) const {
  const auto place = window ? windows_.PlaceOf(SDL_GetWindowID(window)) : std::nullopt;
  return place ? pointerZoom_.Map(SDL_GetWindowID(window), *place, screen) : screen;
}

void EventTranslator::ReleaseCapture() {
  leftHeld_ = false;
  if (!captured_) return;
  SDL_CaptureMouse(SDL_FALSE);
  captured_ = false;
}

}  // namespace sdl_backend
