// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in the little-endian layout of the bitmaps and icons compiled into the program, read
// by the tests that check them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/Resources.h"

namespace pendulix_tests {

inline std::uint32_t Le32(os::ResourceBytes bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + i]);
  return value;
}

inline std::uint32_t Le16(os::ResourceBytes bytes, std::size_t at) {
  return std::to_integer<std::uint32_t>(bytes[at]) | std::to_integer<std::uint32_t>(bytes[at + 1]) << 8;
}

}  // namespace pendulix_tests
