// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts backend: the user interface's face, the sans-serif font that fontconfig names,
// rendered by FreeType at 11 pixels, antialiased and hinted.
//
// Implements (os/FontBackend.h): the face's metrics, the width of a text, a text's coverage.
// Carries:
// - no usable font at all: each character is drawn as a small box, so that text still takes
//   room and the caret still moves;
// - FreeType's face is not safe on several threads: one lock around it; glyphs are cached by
//   code point, rendered once.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "os/FontBackend.h"

namespace {

constexpr int kPixelHeight = 11;

struct Glyph {
  int advance = 0;
  int left = 0;  // from the pen position to the bitmap's first column
  int top = 0;   // from the baseline up to the bitmap's first row
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;
};

class Face {
 public:
  Face() {
    if (FT_Init_FreeType(&library_) != 0) return;
    const std::string path = FindSansSerif();
    if (path.empty() || FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    FT_Set_Pixel_Sizes(face_, 0, kPixelHeight);
    metrics_.ascent = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
    metrics_.descent = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
    metrics_.height = metrics_.ascent + metrics_.descent;
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  std::mutex mutex;

  const os::FontMetrics& Metrics() const { return metrics_; }

  const Glyph& GlyphFor(char32_t code) {
    auto it = glyphs_.find(code);
    if (it == glyphs_.end()) it = glyphs_.emplace(code, Load(code)).first;
    return it->second;
  }

 private:
  static std::string FindSansSerif() {
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kPixelHeight);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
  }

  Glyph Load(char32_t code) {
    if (!face_) return BoxGlyph();
    if (FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return BoxGlyph();
    const FT_GlyphSlot slot = face_->glyph;
    Glyph glyph;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
      const unsigned char* row = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
      std::copy(row, row + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
    }
    return glyph;
  }

  Glyph BoxGlyph() const {
    Glyph glyph{6, 0, 8, 5, 8, std::vector<std::uint8_t>(40, 0)};
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 5; ++x)
        if (x == 0 || x == 4 || y == 0 || y == 7) glyph.coverage[static_cast<std::size_t>(y) * 5 + x] = 255;
    return glyph;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  os::FontMetrics metrics_{9, 3, 12};
  std::map<char32_t, Glyph> glyphs_;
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
  for (char32_t code : text) offsets.push_back(offsets.back() + face.GlyphFor(code).advance);
  return offsets;
}

TextMask Render(std::u32string_view text) {
  Face& face = TheFace();
  std::lock_guard lock(face.mutex);
  const FontMetrics& metrics = face.Metrics();
  int width = 0;
  for (char32_t code : text) width += face.GlyphFor(code).advance;
  TextMask mask{width, metrics.height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * metrics.height)};
  int pen = 0;
  for (char32_t code : text) {
    const Glyph& glyph = face.GlyphFor(code);
    for (int y = 0; y < glyph.rows; ++y) {
      const int maskY = metrics.ascent - glyph.top + y;
      if (maskY < 0 || maskY >= mask.height) continue;
      for (int x = 0; x < glyph.width; ++x) {
        const int maskX = pen + glyph.left + x;
        if (maskX < 0 || maskX >= mask.width) continue;
        std::uint8_t& cell = mask.coverage[static_cast<std::size_t>(maskY) * mask.width + maskX];
        cell = std::max(cell, glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x]);
      }
    }
    pen += glyph.advance;
  }
  return mask;
}

}  // namespace os::font_backend
