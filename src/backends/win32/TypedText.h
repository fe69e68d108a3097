// SPDX-License-Identifier: GPL-3.0-or-later
// The characters that WM_CHAR brings, one UTF-16 unit a message, as the UTF-8 text os takes:
// a character beyond the Basic Multilingual Plane comes as two messages, a surrogate pair. The
// control characters are left out, since os types them itself from the key-down (Backspace,
// Tab, Enter, Escape, Ctrl+letter), and typed twice they would act twice.
#pragma once

#include <string>

namespace win32_backend {

class TypedText {
 public:
  // The UTF-8 of the character that `unit` completes; empty when it completes none (the first
  // half of a pair, a half without its other, a control character).
  std::string Take(char16_t unit);

 private:
  char16_t pendingHigh_ = 0;
};

}  // namespace win32_backend
