// SPDX-License-Identifier: GPL-3.0-or-later
// Device-independent bitmaps as the skin resources store them: a BITMAPINFOHEADER, no colour
// table, 24-bit rows bottom-up, each padded to a multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "os/Resources.h"

namespace os {

struct DibImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// Decodes a 24-bit uncompressed DIB; nullopt for anything else or for truncated data.
std::optional<DibImage> DecodeDib(ResourceBytes bytes);

}  // namespace os
