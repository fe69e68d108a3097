// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/TypedText.h"

#include "backends/win32/Utf16.h"

namespace win32_backend {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsControl(char32_t character) { return character < 0x20 || character == 0x7F; }

}  // namespace

std::string TypedText::Take(char16_t unit) {
  const char16_t high = pendingHigh_;
  pendingHigh_ = 0;
  if (IsHighSurrogate(unit)) {
    pendingHigh_ = unit;
    return {};
  }
  if (IsLowSurrogate(unit)) {
    if (!high) return {};
    const char32_t character = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00);
    return Utf8FromCodePoint(character);
  }
  if (IsControl(unit)) return {};
  return Utf8FromCodePoint(unit);
}

}  // namespace win32_backend
