// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings a profile file may be in, and its text in the one form the profile functions
// work on: 8-bit text (UTF-8, with or without its byte-order mark), or UTF-16 with its
// byte-order mark in either byte order, as Windows' profile functions write a Unicode file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

enum class ProfileEncoding { EightBit, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

struct ProfileContent {
  ProfileEncoding encoding = ProfileEncoding::EightBit;
  std::string text;  // 8-bit, without the byte-order mark; UTF-16 converted to UTF-8
};

// The file's text and how it was encoded, told by its byte-order mark. nullopt for UTF-16 that
// is not whole (an odd number of bytes, a surrogate without its other half): written back, its
// text could not be kept as it was.
std::optional<ProfileContent> DecodeProfile(std::string_view bytes);

// The bytes of `content` in its encoding, the byte-order mark first; the inverse of
// DecodeProfile.
std::string EncodeProfile(const ProfileContent& content);

}  // namespace os
