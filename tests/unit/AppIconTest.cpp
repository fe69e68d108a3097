// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon as the executable holds it: an icon file with a 32 x 32 and a 16 x 16
// image, each 4 bits a pixel in the standard 16-colour palette with a 1-bit mask.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

#include "os/Resources.h"
#include "support/LittleEndian.h"

namespace {

using pendulix_tests::Le16;
using pendulix_tests::Le32;

std::uint32_t Byte(os::ResourceBytes bytes, std::size_t at) { return std::to_integer<std::uint32_t>(bytes[at]); }

// Blue, green, red of each entry, as an icon's colour table stores them.
constexpr std::array<std::array<std::uint32_t, 3>, 16> kStandardPalette{{
    {0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {0, 128, 128}, {128, 0, 0}, {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
}};

constexpr std::uint32_t kMaroon = 1, kRed = 9;

class AppIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = os::FindResource("MAINICON", os::ResourceType::GroupIcon);
    ASSERT_TRUE(found.has_value());
    icon = *found;
  }
  os::ResourceBytes icon;
};

TEST_F(AppIconTest, HoldsTwoSixteenColourImagesOfTheirSizes) {
  ASSERT_GE(icon.size(), 6u + 2 * 16);
  EXPECT_EQ(Le16(icon, 0), 0u);
  EXPECT_EQ(Le16(icon, 2), 1u);  // an icon
  ASSERT_EQ(Le16(icon, 4), 2u);
  std::size_t expectedOffset = 6 + 2 * 16;
  for (std::size_t index = 0; index < 2; ++index) {
    const std::uint32_t size = index == 0 ? 32 : 16;
    SCOPED_TRACE(size);
    const std::size_t entry = 6 + index * 16;
    EXPECT_EQ(Byte(icon, entry), size);
    EXPECT_EQ(Byte(icon, entry + 1), size);
    EXPECT_EQ(Byte(icon, entry + 2), 16u);  // colours
    EXPECT_EQ(Byte(icon, entry + 3), 0u);
    EXPECT_EQ(Le16(icon, entry + 4), 1u);  // planes
    EXPECT_EQ(Le16(icon, entry + 6), 4u);  // bits a pixel
    const std::uint32_t colourRow = size / 2;                  // 4 bits a pixel, already a multiple of 4
    const std::uint32_t maskRow = 4;                           // 1 bit a pixel, padded to 4 bytes
    const std::uint32_t length = 40 + 16 * 4 + (colourRow + maskRow) * size;
    EXPECT_EQ(Le32(icon, entry + 8), length);
    ASSERT_EQ(Le32(icon, entry + 12), expectedOffset);
    expectedOffset += length;
  }
  EXPECT_EQ(icon.size(), expectedOffset);
}

TEST_F(AppIconTest, ImagesUseTheStandardPaletteAndAMaskAroundTheShape) {
  for (std::size_t index = 0; index < 2; ++index) {
    const std::uint32_t size = index == 0 ? 32 : 16;
    SCOPED_TRACE(size);
    const std::size_t image = Le32(icon, 6 + index * 16 + 12);
    EXPECT_EQ(Le32(icon, image), 40u);
    EXPECT_EQ(Le32(icon, image + 4), size);
    EXPECT_EQ(Le32(icon, image + 8), 2 * size);  // colour rows, then mask rows
    EXPECT_EQ(Le16(icon, image + 12), 1u);
    EXPECT_EQ(Le16(icon, image + 14), 4u);
    EXPECT_EQ(Le32(icon, image + 16), 0u);
    const std::uint32_t coloursUsed = Le32(icon, image + 32);
    EXPECT_TRUE(coloursUsed == 0 || coloursUsed == 16);
    for (std::size_t entry = 0; entry < 16; ++entry)
      for (std::size_t channel = 0; channel < 3; ++channel)
        EXPECT_EQ(Byte(icon, image + 40 + entry * 4 + channel), kStandardPalette[entry][channel]) << "entry " << entry;

    const std::size_t colours = image + 40 + 64;
    const std::size_t mask = colours + size / 2 * size;
    // Rows are stored bottom-up; y counts from the top here.
    const auto colourAt = [&](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t pair = Byte(icon, colours + (size - 1 - y) * (size / 2) + x / 2);
      return x % 2 == 0 ? pair >> 4 : pair & 0xF;
    };
    const auto transparentAt = [&](std::uint32_t x, std::uint32_t y) {
      return (Byte(icon, mask + (size - 1 - y) * 4 + x / 8) >> (7 - x % 8) & 1) != 0;
    };
    std::set<std::uint32_t> shown;
    int transparent = 0;
    for (std::uint32_t y = 0; y < size; ++y)
      for (std::uint32_t x = 0; x < size; ++x) {
        if (transparentAt(x, y)) {
          ++transparent;
          ASSERT_EQ(colourAt(x, y), 0u) << "transparent pixels are black, at " << x << "," << y;
        } else {
          shown.insert(colourAt(x, y));
        }
        if (size < 32) {
          ASSERT_EQ(Byte(icon, mask + (size - 1 - y) * 4 + 2), 0u) << "mask padding";
        }
      }
    EXPECT_TRUE(transparentAt(0, 0));
    EXPECT_TRUE(transparentAt(size - 1, 0));
    EXPECT_FALSE(transparentAt(size / 2, size / 2));
    EXPECT_GT(transparent, static_cast<int>(size * size / 5));
    // A dark red case and a chequered red-and-black base.
    EXPECT_TRUE(shown.contains(kMaroon));
    EXPECT_TRUE(shown.contains(kRed));
    EXPECT_TRUE(shown.contains(0u));
  }
}

}  // namespace
