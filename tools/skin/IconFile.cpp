// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconFile.h"

namespace skin {
namespace {

constexpr std::uint32_t kDirectorySize = 6;
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kColours = 16;

// Rounds a row up to whole 32-bit words, as bitmap rows must be: 16 pixels take 8 bytes at 4 bits
// each, but at 1 bit each their 2 bytes become 4.
std::uint32_t RowBytes(int size, int bitsPerPixel) {
  return (static_cast<std::uint32_t>(size * bitsPerPixel) + 31) / 32 * 4;
}

// Lays out header, palette, colour rows and mask rows, in that order. A 32-pixel image takes 40 +
// 64 + (16 + 4) * 32 = 744 bytes, a 16-pixel one 40 + 64 + (8 + 4) * 16 = 296.
Bytes EncodeImage(const IconImage& icon) {
  const std::uint32_t colourRow = RowBytes(icon.size, 4);
  const std::uint32_t maskRow = RowBytes(icon.size, 1);
  const auto size = static_cast<std::uint32_t>(icon.size);
  Bytes bytes;
  PutLittleEndian32(bytes, kInfoHeaderSize);
  PutLittleEndian32(bytes, size);
  PutLittleEndian32(bytes, size * 2);  // the colour rows and the mask rows together
  PutLittleEndian16(bytes, 1);
  PutLittleEndian16(bytes, 4);
  PutLittleEndian32(bytes, 0);
  PutLittleEndian32(bytes, (colourRow + maskRow) * size);
  PutLittleEndian32(bytes, 0);
  PutLittleEndian32(bytes, 0);
  PutLittleEndian32(bytes, 0);  // colours used: all 16 that 4 bits can name
  PutLittleEndian32(bytes, 0);
  // Entries are 4 bytes, blue first with a zero last. Writing the whole table in order lets the
  // pixel indices go into the file unchanged.
  for (const Rgb colour : kStandardPalette) {
    bytes.push_back(static_cast<std::uint8_t>(Blue(colour)));
    bytes.push_back(static_cast<std::uint8_t>(Green(colour)));
    bytes.push_back(static_cast<std::uint8_t>(Red(colour)));
    bytes.push_back(0);
  }
  // Bottom row first, as the positive height in the header says.
  for (int y = icon.size - 1; y >= 0; --y) {
    Bytes row(colourRow, 0);
    for (int x = 0; x < icon.size; ++x) {
      // Transparent pixels are black, so the mask alone decides what shows there.
      const std::uint8_t index = icon.OpaqueAt(x, y) ? icon.ColourAt(x, y) : 0;
      // Two pixels share a byte, the left one in the high half: maroon (1) followed by silver (7)
      // gives 0x17.
      row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  // The mask follows all the colour rows. A set bit means transparent, and the leftmost pixel has
  // the highest bit: x = 9 sets 0x40 in byte 1.
  for (int y = icon.size - 1; y >= 0; --y) {
    Bytes row(maskRow, 0);
    for (int x = 0; x < icon.size; ++x)
      if (!icon.OpaqueAt(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}

}  // namespace

// A directory entry needs its image's length and position, so images are encoded while the entries
// are written and kept aside until the directory is complete.
Bytes EncodeIconFile(const std::vector<IconImage>& images) {
  Bytes bytes;
  PutLittleEndian16(bytes, 0);  // reserved
  PutLittleEndian16(bytes, 1);  // an icon, not a cursor
  PutLittleEndian16(bytes, static_cast<std::uint32_t>(images.size()));
  std::vector<Bytes> encoded;
  // The first image starts right behind the directory. With two images that is 6 + 2 * 16 = 38,
  // and if the first is 32 pixels square, the second starts at 38 + 744 = 782.
  std::uint32_t offset = kDirectorySize + kEntrySize * static_cast<std::uint32_t>(images.size());
  for (const IconImage& icon : images) {
    encoded.push_back(EncodeImage(icon));
    bytes.push_back(static_cast<std::uint8_t>(icon.size));  // 256 would be written as 0
    bytes.push_back(static_cast<std::uint8_t>(icon.size));
    bytes.push_back(kColours);
    bytes.push_back(0);
    PutLittleEndian16(bytes, 1);  // planes
    PutLittleEndian16(bytes, 4);  // bits a pixel
    PutLittleEndian32(bytes, static_cast<std::uint32_t>(encoded.back().size()));
    PutLittleEndian32(bytes, offset);
    offset += static_cast<std::uint32_t>(encoded.back().size());
  }
  // Must follow the order of the entries, since their offsets were added up in that order.
  for (const Bytes& image : encoded) bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

}  // namespace skin
