// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/Utf16.h"

namespace win32_backend {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at `at`, moving `at` past it; U+FFFD for a malformed sequence,
// which is passed one byte at a time.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at++]);
  if (lead < 0x80) return lead;
  int following;
  char32_t character;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1, character = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2, character = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3, character = lead & 0x07, smallest = 0x10000;
  } else {
    return kReplacement;
  }
  if (at + following > utf8.size()) return kReplacement;
  for (int i = 0; i < following; ++i) {
    const auto next = static_cast<unsigned char>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    character = (character << 6) | (next & 0x3F);
  }
  if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return kReplacement;
  at += following;
  return character;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t character = NextCodePoint(utf8, at);
    if (character < 0x10000) {
      utf16.push_back(static_cast<char16_t>(character));
    } else {
      utf16.push_back(static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
    }
  }
  return utf16;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string utf8;
  utf8.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    char32_t character = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 &&
        utf16[at + 1] <= 0xDFFF) {
      character = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[++at] - 0xDC00);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      character = kReplacement;
    }
    utf8 += Utf8FromCodePoint(character);
  }
  return utf8;
}

std::string Utf8FromCodePoint(char32_t character) {
  std::string utf8;
  if (character < 0x80) {
    utf8 += static_cast<char>(character);
  } else if (character < 0x800) {
    utf8 += static_cast<char>(0xC0 | (character >> 6));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (character >> 12));
    utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (character >> 18));
    utf8 += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  }
  return utf8;
}

}  // namespace win32_backend
