// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 to code points and back; malformed input becomes U+FFFD, never an error.
#pragma once

#include <string>
#include <string_view>

namespace os {

std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace os
