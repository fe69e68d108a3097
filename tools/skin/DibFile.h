// SPDX-License-Identifier: GPL-3.0-or-later
// Writes pictures as 24-bit uncompressed device-independent bitmaps, the form the window's
// bitmap resources take, and as .bmp files (the same bytes behind a 14-byte file header).
#pragma once

#include <cstdint>
#include <vector>

#include "Raster.h"

namespace skin {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kBmpFileHeaderSize = 14;

// A 40-byte BITMAPINFOHEADER (bottom-up, 72 dots per inch), then the rows bottom first, blue,
// green, red, each padded with zeros to a multiple of 4 bytes.
Bytes EncodeDib(const Raster& picture);
Bytes EncodeBmpFile(const Raster& picture);

void PutLittleEndian16(Bytes& bytes, std::uint32_t value);
void PutLittleEndian32(Bytes& bytes, std::uint32_t value);

}  // namespace skin
