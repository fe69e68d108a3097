// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Utf8.h"

namespace os {

// Malformed input never fails the call: a bad sequence yields U+FFFD and moves on by one byte, so
// decoding resumes at the next possible lead byte. The bytes E2 82 41 give two replacements, for
// E2 and for the stray 82, and then the letter A.
std::u32string DecodeUtf8(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length;
    char32_t code;
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      result += kReplacement;
      ++at;
      continue;
    }
    int taken = 1;
    // Checked before any continuation byte is read, so that a sequence cut off by the end of the
    // text is rejected without reading past it.
    bool valid = at + length <= text.size();
    for (; valid && taken < length; ++taken) {
      const auto next = static_cast<unsigned char>(text[at + taken]);
      if ((next & 0xC0) != 0x80) valid = false;
      else code = (code << 6) | (next & 0x3F);
    }
    // The smallest code each length may carry, indexed by length. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80, the least for two bytes.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      result += kReplacement;
      ++at;
      continue;
    }
    result += code;
    at += static_cast<std::size_t>(length);
  }
  return result;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string result;
  for (char32_t code : text) {
    // Replaced before the length is chosen, so surrogates and values above the Unicode range come
    // out as the three bytes of U+FFFD. For a valid code such as U+20AC the three-byte branch
    // gives E2 82 AC.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
      result += static_cast<char>(code);
    } else if (code < 0x800) {
      result += static_cast<char>(0xC0 | (code >> 6));
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      result += static_cast<char>(0xE0 | (code >> 12));
      result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (code >> 18));
      result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return result;
}

}  // namespace os
