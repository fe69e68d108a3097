// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/Clipboard.h"

#include <cstring>

#include "backends/win32/Utf16.h"

namespace win32_backend {
namespace {

bool OpenClipboardPatiently(HWND owner) {
  constexpr int kTries = 10;
  constexpr DWORD kBetweenTriesMs = 10;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(kBetweenTriesMs);
  }
  return false;
}

}  // namespace

std::string ClipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardPatiently(owner)) return {};
  std::string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      // Up to its terminating zero, within the memory it has.
      const std::size_t most = GlobalSize(data) / sizeof(char16_t);
      std::size_t length = 0;
      while (length < most && units[length]) ++length;
      text = Utf8FromUtf16(std::u16string_view(units, length));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(HWND owner, const std::string& text) {
  const std::u16string units = Utf16FromUtf8(text);
  const std::size_t bytes = (units.size() + 1) * sizeof(char16_t);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!data) return;
  if (void* copy = GlobalLock(data)) {
    std::memcpy(copy, units.c_str(), bytes);
    GlobalUnlock(data);
  }
  if (!OpenClipboardPatiently(owner)) {
    GlobalFree(data);
    return;
  }
  EmptyClipboard();
  // The clipboard owns the memory once it took it.
  if (!SetClipboardData(CF_UNICODETEXT, data)) GlobalFree(data);
  CloseClipboard();
}

}  // namespace win32_backend
