// SPDX-License-Identifier: GPL-3.0-or-later
// Writes pictures as PNG files, for people to look at what the program draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pendulix_tools {

// `pixels` are 0x00RRGGBB, top row first; each pixel becomes a `scale` x `scale` square.
// Returns false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels,
              int scale = 1);
// `pixels` are 0xAARRGGBB: the alpha goes into the file too.
bool WritePngWithAlpha(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels);

}  // namespace pendulix_tools
