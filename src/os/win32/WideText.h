// SPDX-License-Identifier: GPL-3.0-or-later
// os keeps text and paths in UTF-8; Windows' wide calls take UTF-16. Converted at every call.
#pragma once

#include <string>
#include <string_view>

namespace os::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// `path` as CreateFileW and its kin take it: UTF-16, and past MAX_PATH made absolute and given
// the "\\?\" prefix that lifts the limit.
std::wstring SystemPath(const std::string& path);

}  // namespace os::win32
