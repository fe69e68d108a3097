// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/ZoomKeys.h"

#include <algorithm>

#include "os/WindowZoom.h"

namespace win32_backend {
namespace {

namespace vk = os::virtual_key;

std::optional<int> ZoomChosenBy(os::WORD key, int shownZoom) {
  switch (key) {
    case vk::kOemPlus:
    case vk::kAdd: return std::min(shownZoom + 1, os::kLargestWindowZoom);
    case vk::kOemMinus:
    case vk::kSubtract: return std::max(shownZoom - 1, 1);
    case '0':
    case vk::kNumpad0: return 0;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<ZoomKeys::Taken> ZoomKeys::KeyDown(os::WORD key, bool control, bool alt, int shownZoom) {
  // Ctrl without Alt: AltGr, which Windows reports as Ctrl+Alt, types other characters.
  const auto chosen = control && !alt ? ZoomChosenBy(key, shownZoom) : std::nullopt;
  if (!chosen) {
    textFollows_ = false;
    return std::nullopt;
  }
  held_ = key;
  textFollows_ = true;
  return Taken{chosen};
}

bool ZoomKeys::TakesKeyUp(os::WORD key) {
  if (!held_ || key != held_) return false;
  held_ = 0;
  textFollows_ = false;
  return true;
}

bool ZoomKeys::TakesCharacter() {
  if (!textFollows_) return false;
  textFollows_ = false;
  return true;
}

}  // namespace win32_backend
