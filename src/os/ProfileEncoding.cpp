// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileEncoding.h"

#include "os/Utf8.h"

namespace os {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const auto unitAt = [&](std::size_t index) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[2 * index]);
    const auto second = static_cast<unsigned char>(bytes[2 * index + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  const std::size_t units = bytes.size() / 2;
  std::u32string codes;
  codes.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    if (IsLowSurrogate(unit)) return std::nullopt;
    if (!IsHighSurrogate(unit)) {
      codes += unit;
      continue;
    }
    if (i + 1 == units || !IsLowSurrogate(unitAt(i + 1))) return std::nullopt;
    codes += 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
    ++i;
  }
  return EncodeUtf8(codes);
}

void AppendUnit(std::string& bytes, char32_t unit, bool bigEndian) {
  const auto high = static_cast<char>(unit >> 8);
  const auto low = static_cast<char>(unit & 0xFF);
  bytes += bigEndian ? high : low;
  bytes += bigEndian ? low : high;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * text.size());
  for (const char32_t code : DecodeUtf8(text)) {
    if (code < 0x10000) {
      AppendUnit(bytes, code, bigEndian);
    } else {
      AppendUnit(bytes, 0xD800 + ((code - 0x10000) >> 10), bigEndian);
      AppendUnit(bytes, 0xDC00 + ((code - 0x10000) & 0x3FF), bigEndian);
    }
  }
  return bytes;
}

}  // namespace

std::optional<ProfileContent> DecodeProfile(std::string_view bytes) {
  ProfileContent content;
  if (bytes.starts_with(kUtf8Mark)) {
    content.encoding = ProfileEncoding::Utf8WithMark;
    content.text = bytes.substr(kUtf8Mark.size());
    return content;
  }
  for (const bool bigEndian : {false, true}) {
    if (!bytes.starts_with(bigEndian ? kUtf16BigEndianMark : kUtf16LittleEndianMark)) continue;
    auto text = Utf16ToUtf8(bytes.substr(2), bigEndian);
    if (!text) return std::nullopt;
    content.encoding = bigEndian ? ProfileEncoding::Utf16BigEndian : ProfileEncoding::Utf16LittleEndian;
    content.text = std::move(*text);
    return content;
  }
  content.text = bytes;
  return content;
}

std::string EncodeProfile(const ProfileContent& content) {
  switch (content.encoding) {
    case ProfileEncoding::EightBit:
      return content.text;
    case ProfileEncoding::Utf8WithMark:
      return std::string(kUtf8Mark) + content.text;
    case ProfileEncoding::Utf16LittleEndian:
      return std::string(kUtf16LittleEndianMark) + Utf8ToUtf16(content.text, false);
    case ProfileEncoding::Utf16BigEndian:
      return std::string(kUtf16BigEndianMark) + Utf8ToUtf16(content.text, true);
  }
  return content.text;
}

}  // namespace os
