// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Dib.h"

namespace os {
namespace {

// Turns an uncompressed 24-bit DIB that starts at its 40-byte header into top-down pixels of the
// form 0x00RRGGBB. DecodeDib checks the header, the dimensions and the total size before it reads
// a pixel, because the little-endian readers index without a bounds check. Any other format gives
// nullopt.
std::uint32_t Read32(ResourceBytes bytes, std::size_t at) {
  return std::to_integer<std::uint32_t>(bytes[at]) | std::to_integer<std::uint32_t>(bytes[at + 1]) << 8 |
         std::to_integer<std::uint32_t>(bytes[at + 2]) << 16 |
         std::to_integer<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Read16(ResourceBytes bytes, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                    std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

}  // namespace

std::optional<DibImage> DecodeDib(ResourceBytes bytes) {
  constexpr std::size_t kHeaderSize = 40;
  if (bytes.size() < kHeaderSize || Read32(bytes, 0) != kHeaderSize) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Read32(bytes, 4));
  const auto height = static_cast<std::int32_t>(Read32(bytes, 8));
  if (Read16(bytes, 12) != 1 || Read16(bytes, 14) != 24 || Read32(bytes, 16) != 0) return std::nullopt;
  // The lower bound on the height also excludes the one value whose negation would overflow an
  // int.
  if (width <= 0 || height == 0 || width > 16384 || height > 16384 || height < -16384) return std::nullopt;

  const bool bottomUp = height > 0;
  const int rows = bottomUp ? height : -height;
  // Stored rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  if (bytes.size() < kHeaderSize + stride * rows) return std::nullopt;

  DibImage image{width, rows, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * rows)};
  for (int y = 0; y < rows; ++y) {
    // A positive height means the bottom row is stored first: with 10 rows, y = 0 reads stored row
    // 9.
    const std::size_t row = kHeaderSize + stride * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * 3;
      image.pixels[static_cast<std::size_t>(y) * width + x] =
          std::to_integer<std::uint32_t>(bytes[at]) | std::to_integer<std::uint32_t>(bytes[at + 1]) << 8 |
          std::to_integer<std::uint32_t>(bytes[at + 2]) << 16;
    }
  }
  return image;
}

}  // namespace os
