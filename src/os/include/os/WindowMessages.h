// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers that windows and their messages speak in: message identifiers, virtual-key
// codes, flags, and the packing of coordinates into a message parameter.
#pragma once

#include "os/Types.h"
#include "os/VirtualKeys.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;          // lParam: the client origin in the parent
inline constexpr UINT WM_SIZE = 0x0005;          // lParam: the new width and height
inline constexpr UINT WM_SETFOCUS = 0x0007;      // wParam: the window that lost the focus
inline constexpr UINT WM_KILLFOCUS = 0x0008;     // wParam: the window that gets the focus
inline constexpr UINT WM_ENABLE = 0x000A;        // wParam: TRUE when enabled
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_CANCELMODE = 0x001F;    // the mouse capture is taken away
inline constexpr UINT WM_KEYDOWN = 0x0100;       // wParam: virtual-key code; lParam: key data
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;          // wParam: the character's code point; lParam: key data
inline constexpr UINT WM_TIMER = 0x0113;         // wParam: the timer identifier
inline constexpr UINT WM_MOUSEMOVE = 0x0200;     // wParam: MK_* flags; lParam: client x, y
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
inline constexpr UINT WM_MOUSELAST = WM_MBUTTONUP;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;  // lParam: the window that takes the capture
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Edit controls.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;  // wParam: start; lParam: end, -1 for the end of the text

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Window styles given to CreateWindow.
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// SetWindowPos's place in the z-order: above every other window.
inline constexpr HWND HWND_TOP{};

inline constexpr WPARAM SIZE_RESTORED = 0;

// Mouse message flags: the buttons and modifier keys held.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual-key codes, as os/VirtualKeys.h defines them.
inline constexpr WORD VK_LBUTTON = os::virtual_key::kLeftButton;
inline constexpr WORD VK_RBUTTON = os::virtual_key::kRightButton;
inline constexpr WORD VK_MBUTTON = os::virtual_key::kMiddleButton;
inline constexpr WORD VK_BACK = os::virtual_key::kBack;
inline constexpr WORD VK_TAB = os::virtual_key::kTab;
inline constexpr WORD VK_RETURN = os::virtual_key::kReturn;
inline constexpr WORD VK_SHIFT = os::virtual_key::kShift;
inline constexpr WORD VK_CONTROL = os::virtual_key::kControl;
inline constexpr WORD VK_MENU = os::virtual_key::kMenu;
inline constexpr WORD VK_ESCAPE = os::virtual_key::kEscape;
inline constexpr WORD VK_SPACE = os::virtual_key::kSpace;
inline constexpr WORD VK_PRIOR = os::virtual_key::kPrior;
inline constexpr WORD VK_NEXT = os::virtual_key::kNext;
inline constexpr WORD VK_END = os::virtual_key::kEnd;
inline constexpr WORD VK_HOME = os::virtual_key::kHome;
inline constexpr WORD VK_LEFT = os::virtual_key::kLeft;
inline constexpr WORD VK_UP = os::virtual_key::kUp;
inline constexpr WORD VK_RIGHT = os::virtual_key::kRight;
inline constexpr WORD VK_DOWN = os::virtual_key::kDown;
inline constexpr WORD VK_INSERT = os::virtual_key::kInsert;
inline constexpr WORD VK_DELETE = os::virtual_key::kDelete;
inline constexpr WORD VK_NUMPAD0 = os::virtual_key::kNumpad0;
inline constexpr WORD VK_MULTIPLY = os::virtual_key::kMultiply;
inline constexpr WORD VK_ADD = os::virtual_key::kAdd;
inline constexpr WORD VK_SUBTRACT = os::virtual_key::kSubtract;
inline constexpr WORD VK_DECIMAL = os::virtual_key::kDecimal;
inline constexpr WORD VK_DIVIDE = os::virtual_key::kDivide;
inline constexpr WORD VK_F1 = os::virtual_key::kF1;
// The punctuation keys of a US keyboard.
inline constexpr WORD VK_OEM_1 = os::virtual_key::kOem1;
inline constexpr WORD VK_OEM_PLUS = os::virtual_key::kOemPlus;
inline constexpr WORD VK_OEM_COMMA = os::virtual_key::kOemComma;
inline constexpr WORD VK_OEM_MINUS = os::virtual_key::kOemMinus;
inline constexpr WORD VK_OEM_PERIOD = os::virtual_key::kOemPeriod;
inline constexpr WORD VK_OEM_2 = os::virtual_key::kOem2;
inline constexpr WORD VK_OEM_3 = os::virtual_key::kOem3;
inline constexpr WORD VK_OEM_4 = os::virtual_key::kOem4;
inline constexpr WORD VK_OEM_5 = os::virtual_key::kOem5;
inline constexpr WORD VK_OEM_6 = os::virtual_key::kOem6;
inline constexpr WORD VK_OEM_7 = os::virtual_key::kOem7;

// In the high word of a key message's key data: the key was down already, so the message comes
// from the window system's auto-repeat of a held key (bit 30 of the lParam). A character
// message carries the key data of the key-down that typed it.
inline constexpr WORD KF_REPEAT = 0x4000;

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<DWORD>((static_cast<DWORD>(low) & 0xFFFF) |
                                                ((static_cast<DWORD>(high) & 0xFFFF) << 16)));
}
// Coordinates in a mouse message are signed: a captured mouse may stand left of or above
// the window.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(value))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(value))); }

struct MSG {
  HWND hwnd;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};
