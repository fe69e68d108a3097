// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the application icon's images: palette indices packed high nibble first, rows
// bottom-up, and the mask that lets the desktop show through.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "os/Icon.h"
#include "os/Resources.h"

namespace {

std::vector<std::byte> bytes;

void Put(std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::byte>(i < 4 ? value >> (8 * i) & 0xFF : 0));
}

// An 8 x 8 icon of 4 bits a pixel: colour index (x + y) % 4 (black, red, green, blue), and
// masked where x == y. Rows are written bottom-up.
std::vector<std::byte> SmallIcon() {
  bytes.clear();
  Put(0, 2), Put(1, 2), Put(1, 2);                        // an icon file with one image
  Put(8, 1), Put(8, 1), Put(16, 1), Put(0, 1), Put(1, 2), Put(4, 2);
  const std::uint32_t length = 40 + 16 * 4 + 8 * 4 + 8 * 4;
  Put(length, 4), Put(6 + 16, 4);
  Put(40, 4), Put(8, 4), Put(16, 4), Put(1, 2), Put(4, 2), Put(0, 4), Put(0, 4 * 5);
  const std::uint32_t palette[16] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (std::uint32_t rgb : palette) Put(rgb & 0xFF, 1), Put(rgb >> 8 & 0xFF, 1), Put(rgb >> 16, 1), Put(0, 1);
  for (int y = 7; y >= 0; --y)
    for (int x = 0; x < 8; x += 2) Put(static_cast<std::uint32_t>((x + y) % 4 << 4 | (x + 1 + y) % 4), 1);
  for (int y = 7; y >= 0; --y) Put(0x80u >> y, 1), Put(0, 3);
  return bytes;
}

TEST(IconTest, DecodesColoursRowsAndMaskInTheirOrder) {
  const auto file = SmallIcon();
  const auto icon = os::DecodeIcon(file, 8);
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->width, 8);
  constexpr std::uint32_t kColours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(icon->pixels[y * 8 + x], x == y ? 0u : kColours[(x + y) % 4]) << x << "," << y;
}

TEST(IconTest, RefusesWhatItCannotRead) {
  const auto file = SmallIcon();
  EXPECT_FALSE(os::DecodeIcon(file, 16)) << "no image of that size";
  EXPECT_FALSE(os::DecodeIcon(std::span(file).first(file.size() - 1), 8)) << "cut short";
  EXPECT_FALSE(os::DecodeIcon(std::span(file).first(20), 8)) << "cut in the directory";
  auto farOffset = file;
  farOffset[18] = std::byte{0xFF};  // the image's offset points past the end
  EXPECT_FALSE(os::DecodeIcon(farOffset, 8));
  auto compressed = file;
  compressed[22 + 16] = std::byte{1};
  EXPECT_FALSE(os::DecodeIcon(compressed, 8));
}

TEST(IconTest, TheApplicationIconDecodesWithItsShapeMasked) {
  const auto resource = os::FindResource("MAINICON", os::ResourceType::GroupIcon);
  ASSERT_TRUE(resource);
  const auto icon = os::DecodeIcon(*resource, 32);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pixels.size(), 32u * 32u);
  EXPECT_EQ(icon->pixels[0], 0u) << "a corner shows the desktop";
  EXPECT_EQ(icon->pixels[16 * 32 + 16] >> 24, 0xFFu) << "the middle is opaque";
  for (const std::uint32_t pixel : icon->pixels) {
    const std::uint32_t alpha = pixel >> 24;
    ASSERT_TRUE(alpha == 0 || alpha == 0xFF);
  }
}

}  // namespace
