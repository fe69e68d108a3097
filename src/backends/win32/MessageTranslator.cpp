// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/MessageTranslator.h"

#include "backends/win32/KeyMap.h"
#include "os/WindowZoom.h"

namespace win32_backend {
namespace {

constexpr LPARAM kExtendedKey = 1 << 24;

int SignedLow(LPARAM value) { return static_cast<short>(LOWORD(value)); }
int SignedHigh(LPARAM value) { return static_cast<short>(HIWORD(value)); }

int ButtonBit(os::input::MouseButton button) {
  switch (button) {
    case os::input::MouseButton::Left: return 1;
    case os::input::MouseButton::Right: return 2;
    case os::input::MouseButton::Middle: return 4;
  }
  return 0;
}

}  // namespace

LRESULT MessageTranslator::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using Button = os::input::MouseButton;
  switch (message) {
    case WM_MOUSEMOVE: MouseMove(window, lParam); return 0;
    case WM_LBUTTONDOWN: MouseButton(window, Button::Left, true, wParam, lParam); return 0;
    case WM_LBUTTONUP: MouseButton(window, Button::Left, false, wParam, lParam); return 0;
    case WM_RBUTTONDOWN: MouseButton(window, Button::Right, true, wParam, lParam); return 0;
    case WM_RBUTTONUP: MouseButton(window, Button::Right, false, wParam, lParam); return 0;
    case WM_MBUTTONDOWN: MouseButton(window, Button::Middle, true, wParam, lParam); return 0;
    case WM_MBUTTONUP: MouseButton(window, Button::Middle, false, wParam, lParam); return 0;
    case WM_CAPTURECHANGED:
      if (!releasingCapture_ && buttonsHeld_) {
        buttonsHeld_ = 0;
        pointerZoom_.Release();
        os::input::CancelMode();
      }
      return 0;
    case WM_CANCELMODE: LoseMouse(); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) LoseMouse();
      return DefWindowProcW(window, message, wParam, lParam);  // which gives an active window the focus
    case WM_KILLFOCUS: ReleaseKeys(); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Key(window, wParam, lParam, true);
      // Alt+F4 closes the window, as on every window.
      return message == WM_SYSKEYDOWN ? DefWindowProcW(window, message, wParam, lParam) : 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Key(window, wParam, lParam, false);
      return message == WM_SYSKEYUP ? DefWindowProcW(window, message, wParam, lParam) : 0;
    case WM_CHAR: Character(wParam); return 0;
    case WM_SYSCOMMAND:
      // Alt or F10 alone would open the window menu, which a borderless window has none of.
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT: windows_.Paint(window); return 0;
    case WM_ERASEBKGND: return 1;  // the picture covers every pixel
    case WM_WINDOWPOSCHANGED: {
      const auto& place = *reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!(place.flags & SWP_NOMOVE)) windows_.Moved(window, place.x, place.y);
      return 0;
    }
    case WM_DPICHANGED: windows_.DpiChanged(window, HIWORD(wParam)); return 0;
    case WM_DISPLAYCHANGE: windows_.DisplaysChanged(); return 0;
    case WM_CLOSE:
      if (const auto shown = windows_.WindowFor(window)) os::input::CloseRequested(*shown);
      return 0;
    // The session's end is answered on a thread of its own (SessionEnd), which can wait for the
    // orderly end while this one carries it out.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION: return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

os::POINT MessageTranslator::ForWindowTable(HWND window, LPARAM lParam) const {
  POINT screen{SignedLow(lParam), SignedHigh(lParam)};
  ClientToScreen(window, &screen);
  const os::POINT at{screen.x, screen.y};
  const auto place = windows_.PlaceOf(window);
  return place ? pointerZoom_.Map(reinterpret_cast<std::uintptr_t>(window), *place, at) : at;
}

void MessageTranslator::MouseMove(HWND window, LPARAM lParam) {
  const os::POINT at = ForWindowTable(window, lParam);
  if (lastMove_ == at) return;
  lastMove_ = at;
  os::input::MouseMove(at.x, at.y);
}

void MessageTranslator::MouseButton(HWND window, os::input::MouseButton button, bool down, WPARAM wParam,
                                    LPARAM lParam) {
  os::POINT at = ForWindowTable(window, lParam);
  if (down) {
    if (!buttonsHeld_) {
      const auto place = windows_.PlaceOf(window);
      POINT screen{SignedLow(lParam), SignedHigh(lParam)};
      ClientToScreen(window, &screen);
      if (place) at = pointerZoom_.Press(reinterpret_cast<std::uintptr_t>(window), *place, os::POINT{screen.x, screen.y});
      SetCapture(window);
    }
    buttonsHeld_ |= ButtonBit(button);
    os::input::MouseButtonDown(button, at.x, at.y);
  } else {
    buttonsHeld_ &= ~ButtonBit(button);
    // Whatever else Windows says is held, the capture lasts as long as a press of ours.
    if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) buttonsHeld_ = 0;
    os::input::MouseButtonUp(button, at.x, at.y);
    if (!buttonsHeld_) {
      pointerZoom_.Release();
      releasingCapture_ = true;
      ReleaseCapture();
      releasingCapture_ = false;
    }
  }
  lastMove_ = at;
}

void MessageTranslator::LoseMouse() {
  if (buttonsHeld_) {
    buttonsHeld_ = 0;
    pointerZoom_.Release();
    releasingCapture_ = true;
    ReleaseCapture();
    releasingCapture_ = false;
  }
  os::input::CancelMode();
}

bool MessageTranslator::IsAltGrsControl(WPARAM key, LPARAM lParam) {
  if (key != VK_CONTROL || (lParam & kExtendedKey)) return false;
  // Windows puts the made-up Ctrl right in front of the right Alt, at the same moment.
  MSG next;
  if (!PeekMessageW(&next, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) return false;
  const bool keyMessage = next.message == WM_KEYDOWN || next.message == WM_SYSKEYDOWN ||
                          next.message == WM_KEYUP || next.message == WM_SYSKEYUP;
  return keyMessage && next.wParam == VK_MENU && (next.lParam & kExtendedKey) &&
         next.time == static_cast<DWORD>(GetMessageTime());
}

void MessageTranslator::Key(HWND window, WPARAM wParam, LPARAM lParam, bool down) {
  if (down && IsAltGrsControl(wParam, lParam)) {
    altGrsControlDown_ = true;
    return;
  }
  if (!down && wParam == VK_CONTROL && altGrsControlDown_ && !(lParam & kExtendedKey)) {
    altGrsControlDown_ = false;
    if (!keysDown_[VK_CONTROL]) return;
  }
  const os::WORD key = VirtualKeyFor(static_cast<os::WORD>(wParam));
  if (!key) return;
  if (down) {
    const bool control = keysDown_[VK_CONTROL];
    const bool alt = keysDown_[VK_MENU];
    if (const auto taken = zoomKeys_.KeyDown(key, control, alt, windows_.ZoomOf(window))) {
      if (taken->chosen) {
        os::SetWindowZoom(taken->chosen);
        windows_.Rezoom();
      }
      return;
    }
    keysDown_[key] = true;
    os::input::KeyDown(key);
  } else {
    if (zoomKeys_.TakesKeyUp(key)) return;
    keysDown_[key] = false;
    os::input::KeyUp(key);
  }
}

void MessageTranslator::Character(WPARAM wParam) {
  if (zoomKeys_.TakesCharacter()) return;
  const std::string text = typed_.Take(static_cast<char16_t>(wParam));
  if (text.empty()) return;
  os::input::Text(text);
}

void MessageTranslator::ReleaseKeys() {
  for (std::size_t key = 0; key < keysDown_.size(); ++key) {
    if (!keysDown_[key]) continue;
    keysDown_[key] = false;
    os::input::KeyUp(static_cast<os::WORD>(key));
  }
  altGrsControlDown_ = false;
}

}  // namespace win32_backend
