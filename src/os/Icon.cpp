// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Icon.h"

namespace os {
namespace {

// Picks the image of a wanted square size from an ICO file and turns it into top-down ARGB pixels.
// DecodeIcon searches the directory and hands the first entry of matching width to DecodeImage,
// which takes only uncompressed palette images of 1, 4 or 8 bits. If that entry cannot be decoded,
// the search ends with nullopt and later entries are not tried. The readers do not check bounds,
// so sizes are tested before the bytes are read.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t Read8(ResourceBytes bytes, std::size_t at) { return std::to_integer<std::uint32_t>(bytes[at]); }
std::uint32_t Read16(ResourceBytes bytes, std::size_t at) { return Read8(bytes, at) | Read8(bytes, at + 1) << 8; }
std::uint32_t Read32(ResourceBytes bytes, std::size_t at) { return Read16(bytes, at) | Read16(bytes, at + 2) << 16; }

// Rows fill whole 32-bit units: 48 pixels of 1 bit take 8 bytes, not 6.
std::size_t RowBytes(std::size_t width, std::size_t bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

std::optional<IconImage> DecodeImage(ResourceBytes image, int size) {
  if (image.size() < kInfoHeaderSize || Read32(image, 0) != kInfoHeaderSize) return std::nullopt;
  const std::uint32_t width = Read32(image, 4);
  const std::uint32_t doubleHeight = Read32(image, 8);
  const std::uint32_t bits = Read16(image, 14);
  // The stored height counts the colour rows and the mask rows together: 64 for a 32-pixel icon.
  if (width != static_cast<std::uint32_t>(size) || doubleHeight != 2 * width) return std::nullopt;
  if (Read16(image, 12) != 1 || Read32(image, 16) != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;

  std::size_t colours = Read32(image, 32);
  // Zero stands for a full palette, and no more entries count than an index can reach: 16 at 4
  // bits.
  if (colours == 0 || colours > (std::size_t{1} << bits)) colours = std::size_t{1} << bits;
  const std::size_t colourRow = RowBytes(width, bits);
  const std::size_t maskRow = RowBytes(width, 1);
  const std::size_t table = kInfoHeaderSize;
  const std::size_t colourRows = table + colours * 4;
  const std::size_t maskRows = colourRows + colourRow * width;
  // The mask rows come last, so this one test covers the palette and the colour rows too.
  if (image.size() < maskRows + maskRow * width) return std::nullopt;

  IconImage decoded{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size)};
  for (std::size_t y = 0; y < width; ++y) {
    const std::size_t storedRow = width - 1 - y;  // bottom-up
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t bitOffset = x * bits;
      // At 4 bits, x = 5 starts at bit 20: byte 2, shifted by 0, which is its low half.
      const std::uint32_t packed = Read8(image, colourRows + storedRow * colourRow + bitOffset / 8);
      // The leftmost pixel sits in the highest bits of its byte.
      const std::uint32_t index = packed >> (8 - bits - bitOffset % 8) & ((1u << bits) - 1);
      const bool masked = (Read8(image, maskRows + storedRow * maskRow + x / 8) >> (7 - x % 8) & 1) != 0;
      std::uint32_t argb = 0;
      // Masked pixels stay 0, fully transparent, and so do indices past the end of a short
      // palette.
      if (!masked && index < colours) {
        const std::size_t entry = table + index * 4;  // blue, green, red, unused
        argb = 0xFF000000u | Read8(image, entry + 2) << 16 | Read8(image, entry + 1) << 8 | Read8(image, entry);
      }
      decoded.pixels[y * width + x] = argb;
    }
  }
  return decoded;
}

}  // namespace

std::optional<IconImage> DecodeIcon(ResourceBytes file, int size) {
  if (size <= 0 || size > 256 || file.size() < kDirectorySize) return std::nullopt;
  if (Read16(file, 0) != 0 || Read16(file, 2) != 1) return std::nullopt;
  const std::size_t count = Read16(file, 4);
  if (file.size() < kDirectorySize + count * kEntrySize) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kDirectorySize + i * kEntrySize;
    // The width field is one byte, so 256 is stored as 0.
    const std::uint32_t entryWidth = Read8(file, entry) == 0 ? 256 : Read8(file, entry);
    if (entryWidth != static_cast<std::uint32_t>(size)) continue;
    const std::size_t length = Read32(file, entry + 8);
    const std::size_t offset = Read32(file, entry + 12);
    // Subtracting after the first test avoids a sum that could wrap around.
    if (offset > file.size() || length > file.size() - offset) return std::nullopt;
    return DecodeImage(file.subspan(offset, length), size);
  }
  return std::nullopt;
}

}  // namespace os
