// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/KeyMap.h"

namespace win32_backend {
namespace {

namespace vk = os::virtual_key;

// Win32's codes for the sides of the modifiers, which key messages carry only when a program
// injects them so.
constexpr os::WORD kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2, kRightControl = 0xA3,
                   kLeftMenu = 0xA4, kRightMenu = 0xA5;

constexpr os::WORD kNamedKeys[] = {
    vk::kBack,     vk::kTab,      vk::kReturn,   vk::kShift,     vk::kControl,  vk::kMenu,      vk::kEscape,
    vk::kSpace,    vk::kPrior,    vk::kNext,     vk::kEnd,       vk::kHome,     vk::kLeft,      vk::kUp,
    vk::kRight,    vk::kDown,     vk::kInsert,   vk::kDelete,    vk::kMultiply, vk::kAdd,       vk::kSubtract,
    vk::kDecimal,  vk::kDivide,   vk::kOem1,     vk::kOemPlus,   vk::kOemComma, vk::kOemMinus,  vk::kOemPeriod,
    vk::kOem2,     vk::kOem3,     vk::kOem4,     vk::kOem5,      vk::kOem6,     vk::kOem7,
};

}  // namespace

os::WORD VirtualKeyFor(os::WORD win32Key) {
  if ((win32Key >= 'A' && win32Key <= 'Z') || (win32Key >= '0' && win32Key <= '9')) return win32Key;
  if (win32Key >= vk::kNumpad0 && win32Key <= vk::kNumpad0 + 9) return win32Key;
  if (win32Key >= vk::kF1 && win32Key <= vk::kF1 + 11) return win32Key;
  for (const os::WORD named : kNamedKeys)
    if (named == win32Key) return win32Key;
  switch (win32Key) {
    case kLeftShift:
    case kRightShift: return vk::kShift;
    case kLeftControl:
    case kRightControl: return vk::kControl;
    case kLeftMenu:
    case kRightMenu: return vk::kMenu;
    default: return 0;
  }
}

}  // namespace win32_backend
