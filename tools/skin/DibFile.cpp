// SPDX-License-Identifier: GPL-3.0-or-later
#include "DibFile.h"

namespace skin {
namespace {
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetreAt72Dpi = 2834;
}  // namespace

// The casts keep one byte at a time: 0x1234 is stored as 34 12, and bits above the lowest 16 are
// dropped.
void PutLittleEndian16(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLittleEndian32(Bytes& bytes, std::uint32_t value) {
  // The low half goes first, so 0x01020304 is stored as 04 03 02 01.
  PutLittleEndian16(bytes, value & 0xFFFF);
  PutLittleEndian16(bytes, value >> 16);
}

Bytes EncodeDib(const Raster& picture) {
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  // Rounds a row up to a multiple of 4 bytes: 5 pixels take 15 bytes and get 16, while 4 pixels
  // take 12 and stay at 12.
  const std::uint32_t stride = (width * 3 + 3) & ~3u;
  Bytes bytes;
  bytes.reserve(kInfoHeaderSize + stride * height);
  PutLittleEndian32(bytes, kInfoHeaderSize);
  PutLittleEndian32(bytes, width);
  // A positive height tells readers that the bottom row comes first, so the loop below has to run
  // from the last row upwards.
  PutLittleEndian32(bytes, height);
  PutLittleEndian16(bytes, 1);   // planes
  PutLittleEndian16(bytes, 24);  // bits a pixel
  PutLittleEndian32(bytes, 0);   // uncompressed
  PutLittleEndian32(bytes, stride * height);
  PutLittleEndian32(bytes, kPixelsPerMetreAt72Dpi);
  PutLittleEndian32(bytes, kPixelsPerMetreAt72Dpi);
  PutLittleEndian32(bytes, 0);  // colours used: none, there is no colour table
  PutLittleEndian32(bytes, 0);  // colours important
  for (int y = picture.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Rgb pixel = picture.At(x, y);
      bytes.push_back(static_cast<std::uint8_t>(Blue(pixel)));
      bytes.push_back(static_cast<std::uint8_t>(Green(pixel)));
      bytes.push_back(static_cast<std::uint8_t>(Red(pixel)));
    }
    // Adds the 0 to 3 zero bytes that bring the row up to the stride counted in the header.
    bytes.resize(bytes.size() + (stride - width * 3), 0);
  }
  return bytes;
}

Bytes EncodeBmpFile(const Raster& picture) {
  // Encoded first because the file header in front of it states the total size.
  const Bytes dib = EncodeDib(picture);
  Bytes bytes;
  bytes.reserve(kBmpFileHeaderSize + dib.size());
  bytes.push_back('B');
  bytes.push_back('M');
  PutLittleEndian32(bytes, static_cast<std::uint32_t>(kBmpFileHeaderSize + dib.size()));
  PutLittleEndian32(bytes, 0);  // reserved
  // Where the pixels start: 14 + 40 = 54. This holds because no colour table stands between the
  // header and the rows.
  PutLittleEndian32(bytes, kBmpFileHeaderSize + kInfoHeaderSize);
  bytes.insert(bytes.end(), dib.begin(), dib.end());
  return bytes;
}

}  // namespace skin
