// Where the window puts each skin image.
#pragma once

namespace skin {

struct Place {
  int left;
  int top;
  int width;
  int height;
  int Right() const { return left + width - 1; }
  int Bottom() const { return top + height - 1; }
};

inline constexpr int kWindowWidth = 144;
inline constexpr int kWindowHeight = 106;

inline constexpr Place kPauseKey{11, 67, 59, 29};
inline constexpr Place kOffKey{75, 67, 59, 29};
inline constexpr Place kGreenLamp{112, 26, 17, 17};
inline constexpr Place kRedLamp{112, 47, 17, 17};

}  // namespace skin
