// SPDX-License-Identifier: GPL-3.0-or-later
// The skin's geometry: where the window shows each skin image and lettering, and where a press
// hits a key. The skin tool draws to these places, the main form draws the images there and
// tests its presses against them, and the tests check both.
#pragma once

namespace skin {

struct Place {
  int left;
  int top;
  int width;
  int height;
  constexpr int Right() const { return left + width - 1; }
  constexpr int Bottom() const { return top + height - 1; }
  constexpr bool Contains(int x, int y) const { return x >= left && x <= Right() && y >= top && y <= Bottom(); }
};

struct Point {
  int x;
  int y;
};

inline constexpr int kWindowWidth = 144;
inline constexpr int kWindowHeight = 106;

// The images of the keys, raised and pressed, and of the lamps, unlit and lit.
inline constexpr Place kPauseKey{11, 67, 59, 29};
inline constexpr Place kOffKey{75, 67, 59, 29};
inline constexpr Place kGreenLamp{112, 26, 17, 17};
inline constexpr Place kRedLamp{112, 47, 17, 17};

// Where a press counts as one on a key: its image without the left column and the top and
// bottom rows.
constexpr Place HitBox(const Place& key) { return {key.left + 1, key.top + 1, key.width - 1, key.height - 2}; }

// Where the lettering on the plate starts: the title and the spin boxes' labels.
inline constexpr Point kTitleAt{10, 9};
inline constexpr Point kTempoLabelAt{11, 31};
inline constexpr Point kBeatsLabelAt{12, 52};

// The spin boxes with their arrows, where the form description puts them and as high as the
// form makes them: the plate stays plain there.
inline constexpr Place kTempoBox{56, 26, 46, 20};
inline constexpr Place kBeatsBox{56, 46, 46, 20};

}  // namespace skin
