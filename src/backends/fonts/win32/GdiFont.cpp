// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts backend on Windows: the form's "MS Sans Serif" where the system has it, else a sans
// serif it has, 11 pixels high, drawn by GDI in grey antialiasing into a memory DC's DIB section.
//
// Implements (os/FontBackend.h): the face's metrics, the width of a text, a text's coverage.
// Carries:
// - each character is measured and drawn on its own, at the pen position Measure gives it,
//   so that a caret placed by the offsets stands where the text was drawn;
// - characters beyond the basic plane go to GDI as their surrogate pairs;
// - one memory DC serves every thread, under one lock; advances are cached by code point.
#include <windows.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>

#include "os/FontBackend.h"

namespace {

constexpr int kPixelHeight = 11;

// The faces tried in turn: the form's own, then those that stand in for it on newer systems.
constexpr std::array<const wchar_t*, 5> kFaces = {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma", L"Segoe UI",
                                                  L"Arial"};

std::wstring Utf16Of(char32_t code) {
  if (code < 0x10000) return std::wstring(1, static_cast<wchar_t>(code));
  code -= 0x10000;
  return {static_cast<wchar_t>(0xD800 + (code >> 10)), static_cast<wchar_t>(0xDC00 + (code & 0x3FF))};
}

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool SystemHas(HDC dc, const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, &NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

class Face {
 public:
  Face() : dc_(CreateCompatibleDC(nullptr)) {
    if (!dc_) return;
    const wchar_t* chosen = L"";
    for (const wchar_t* face : kFaces) {
      if (SystemHas(dc_, face)) {
        chosen = face;
        break;
      }
    }
    // A negative height asks for the em, as FreeType's pixel size does; with no face of the
    // list, the mapper's sans serif (FF_SWISS).
    font_ = CreateFontW(-kPixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, chosen);
    if (!font_) return;
    SelectObject(dc_, font_);
    TEXTMETRICW text{};
    if (GetTextMetricsW(dc_, &text)) metrics_ = {static_cast<int>(text.tmAscent), static_cast<int>(text.tmDescent),
                                                 static_cast<int>(text.tmAscent + text.tmDescent)};
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
  }
  ~Face() {
    if (dc_) DeleteDC(dc_);
    if (font_) DeleteObject(font_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  std::mutex mutex;

  const os::FontMetrics& Metrics() const { return metrics_; }

  int Advance(char32_t code) {
    auto it = advances_.find(code);
    if (it == advances_.end()) it = advances_.emplace(code, MeasureOne(code)).first;
    return it->second;
  }

  os::TextMask Render(std::u32string_view text) {
    int width = 0;
    for (char32_t code : text) width += Advance(code);
    os::TextMask mask{width, metrics_.height,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(width) * metrics_.height)};
    if (width == 0 || metrics_.height == 0) return mask;
    // Top-down, 32 bits a pixel: row y starts at y * width pixels.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -metrics_.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP canvas = CreateDIBSection(dc_, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!canvas || !pixels) {
      if (canvas) DeleteObject(canvas);
      return mask;
    }
    const HGDIOBJ before = SelectObject(dc_, canvas);
    int pen = 0;
    for (char32_t code : text) {
      const std::wstring character = Utf16Of(code);
      TextOutW(dc_, pen, 0, character.data(), static_cast<int>(character.size()));
      pen += Advance(code);
    }
    GdiFlush();
    // Grey antialiasing gives every channel the same coverage: white text on black.
    const auto* drawn = static_cast<const std::uint32_t*>(pixels);
    for (std::size_t i = 0; i < mask.coverage.size(); ++i) {
      const std::uint32_t pixel = drawn[i];
      mask.coverage[i] = static_cast<std::uint8_t>(
          std::max({pixel & 0xFFu, (pixel >> 8) & 0xFFu, (pixel >> 16) & 0xFFu}));
    }
    SelectObject(dc_, before);
    DeleteObject(canvas);
    return mask;
  }

 private:
  int MeasureOne(char32_t code) {
    const std::wstring character = Utf16Of(code);
    SIZE size{};
    if (!dc_ || !GetTextExtentPoint32W(dc_, character.data(), static_cast<int>(character.size()), &size)) return 0;
    return static_cast<int>(size.cx);
  }

  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  os::FontMetrics metrics_{9, 3, 12};
  std::map<char32_t, int> advances_;
};

Face& TheFace() {
  static Face face;
  return face;
}

}  // namespace

namespace os::font_backend {

FontMetrics Metrics() {
  Face& face = TheFace();
  std::lock_guard lock(face.mutex);
  return face.Metrics();
}

std::vector<int> Measure(std::u32string_view text) {
  Face& face = TheFace();
  std::lock_guard lock(face.mutex);
  std::vector<int> offsets{0};
  for (char32_t code : text) offsets.push_back(offsets.back() + face.Advance(code));
  return offsets;
}

TextMask Render(std::u32string_view text) {
  Face& face = TheFace();
  std::lock_guard lock(face.mutex);
  return face.Render(text);
}

}  // namespace os::font_backend
