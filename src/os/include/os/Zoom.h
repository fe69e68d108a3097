// SPDX-License-Identifier: GPL-3.0-or-later
// How large the program's windows show on the screen: every pixel of a window as a sharp
// k x k block of the screen's. Windows, their controls and their input keep their own pixels
// and their places in screen pixels; only the screen backend magnifies. The application sets
// the zoom from its settings; the screen backend reads it, and sets it when the user changes
// it with the keys.
#pragma once

#include <optional>

namespace os {

inline constexpr int kLargestWindowZoom = 4;

// 1..kLargestWindowZoom a fixed zoom, 0 the desktop's own scale; numbers beyond are brought
// within 0..kLargestWindowZoom. nullopt: none is chosen, and the desktop's scale applies.
void SetWindowZoom(std::optional<int> zoom);
std::optional<int> WindowZoom();

}  // namespace os
