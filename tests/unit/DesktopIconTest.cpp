// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop icon in each size desktops ask for: the window icon's own pixel drawings at 16 and
// 32, and the same beat keeper drawn anew at each larger size, its edges sharp at that size.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "DesktopIconArt.h"
#include "IconArt.h"

namespace {

std::uint32_t Alpha(std::uint32_t pixel) { return pixel >> 24; }

const skin::DesktopIcon& OfSize(const std::vector<skin::DesktopIcon>& icons, int size) {
  for (const auto& icon : icons)
    if (icon.size == size) return icon;
  throw std::runtime_error("no icon of size " + std::to_string(size));
}

TEST(DesktopIconTest, EverySizeADesktopAsksForIsThere) {
  std::vector<int> sizes;
  for (const auto& icon : skin::DrawDesktopIcons()) {
    sizes.push_back(icon.size);
    EXPECT_EQ(icon.pixels.size(), static_cast<std::size_t>(icon.size) * icon.size);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

TEST(DesktopIconTest, TheSmallSizesAreTheWindowIconsPixelDrawings) {
  const auto icons = skin::DrawDesktopIcons();
  for (const skin::IconImage& drawn : skin::DrawIconImages()) {
    SCOPED_TRACE(drawn.size);
    const skin::DesktopIcon& icon = OfSize(icons, drawn.size);
    for (int y = 0; y < drawn.size; ++y) {
      for (int x = 0; x < drawn.size; ++x) {
        const std::uint32_t pixel = icon.pixels[static_cast<std::size_t>(y) * drawn.size + x];
        ASSERT_EQ(Alpha(pixel), drawn.OpaqueAt(x, y) ? 255u : 0u) << x << "," << y;
        if (drawn.OpaqueAt(x, y)) {
          ASSERT_EQ(pixel & 0xFFFFFF, skin::kStandardPalette[drawn.ColourAt(x, y)]) << x << "," << y;
        }
      }
    }
  }
}

// Where the case's slanted left edge is covered first on a row of the icon.
int LeftEdge(const skin::DesktopIcon& icon, int row) {
  for (int x = 0; x < icon.size / 2; ++x)
    if (Alpha(icon.pixels[static_cast<std::size_t>(row) * icon.size + x]) == 255) return x;
  return -1;
}

// The case's slanted left edge: a picture blurred up from 32 pixels would take size / 32 pixels
// to go from clear to covered, and one blown up would keep steps that tall.
TEST(DesktopIconTest, LargerSizesAreDrawnAtTheirSizeWithSharpEdges) {
  const auto icons = skin::DrawDesktopIcons();
  for (int size : {48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const skin::DesktopIcon& icon = OfSize(icons, size);
    auto at = [&](double unitX, double unitY) {
      const auto x = static_cast<std::size_t>(unitX * size / 32), y = static_cast<std::size_t>(unitY * size / 32);
      return icon.pixels[y * size + x];
    };
    EXPECT_EQ(Alpha(at(0.5, 0.5)), 0u) << "the corners are clear";
    EXPECT_EQ(at(16.5, 3.5), 0xFF000000u | skin::kStandardPalette[skin::kMaroon]) << "the case";
    EXPECT_EQ(at(3.5, 26.5) & 0xFFFFFF, skin::kStandardPalette[skin::kRed]) << "a red square of the base";

    const int row = 20 * size / 32;
    int clear = -1, covered = -1;
    for (int x = 0; x < size / 2; ++x) {
      const std::uint32_t alpha = Alpha(icon.pixels[static_cast<std::size_t>(row) * size + x]);
      if (alpha == 0) clear = x;
      if (alpha == 255 && covered < 0) covered = x;
    }
    ASSERT_GE(clear, 0);
    ASSERT_GT(covered, clear);
    EXPECT_LE(covered - clear, 2) << "from clear to covered";

    if (size < 128) continue;
    std::set<int> edges;
    for (int y = row; y < row + 8; ++y) edges.insert(LeftEdge(icon, y));
    EXPECT_GE(edges.size(), 3u) << "across eight rows the edge moves on, as one drawn at this size does";
  }
}

}  // namespace
