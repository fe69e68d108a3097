// SPDX-License-Identifier: GPL-3.0-or-later
// Where tests press the window, in client coordinates, from the one skin geometry
// (src/app/SkinLayout.h): the middle of each key, and a point of the plate that drags.
#pragma once

#include "SkinLayout.h"

namespace pendulix_tests {

constexpr skin::Point Middle(const skin::Place& place) {
  return {place.left + place.width / 2, place.top + place.height / 2};
}

inline constexpr skin::Point kPauseClick = Middle(skin::kPauseKey);
inline constexpr skin::Point kOffClick = Middle(skin::kOffKey);
// Above the spin boxes, clear of the lettering: a press there drags the window.
inline constexpr skin::Point kDragPoint{40, 10};
static_assert(!skin::kPauseKey.Contains(kDragPoint.x, kDragPoint.y) && !skin::kTempoBox.Contains(kDragPoint.x, kDragPoint.y));

}  // namespace pendulix_tests
