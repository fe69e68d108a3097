// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8, which os speaks, and UTF-16, which Win32's wide functions speak (titles, the
// clipboard). Bytes that are no UTF-8, and halves of surrogate pairs without their other,
// become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace win32_backend {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);
std::string Utf8FromCodePoint(char32_t character);

}  // namespace win32_backend
