// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace pendulix_tools {

namespace {

// Writes 32-bit pixels to a PNG file through libpng with 8 bits per channel, as RGB or RGBA. Both
// public functions end in the same routine: one can enlarge by a whole factor and drops the top
// byte, the other keeps that byte as alpha at scale 1. Bad arguments, a file that can't be opened
// and libpng errors give false.
bool Write(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels, int scale,
           bool alpha) {
  // Checked before fopen, which would empty an existing file.
  if (width <= 0 || height <= 0 || scale <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const int outWidth = width * scale;
  const int channels = alpha ? 4 : 3;
  std::vector<png_byte> row(static_cast<std::size_t>(outWidth) * channels);
  // libpng errors in the calls below jump back here. The file and row are made earlier, so the
  // return still releases them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, outWidth, height * scale, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      // With scale 3, output columns 0 to 2 read pixel 0 and columns 3 to 5 read pixel 1.
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x / scale];
      // 0x80112233 becomes the bytes 11, 22, 33 and, with alpha, 80.
      row[x * channels + 0] = static_cast<png_byte>(pixel >> 16);
      row[x * channels + 1] = static_cast<png_byte>(pixel >> 8);
      row[x * channels + 2] = static_cast<png_byte>(pixel);
      if (alpha) row[x * channels + 3] = static_cast<png_byte>(pixel >> 24);
    }
    for (int repeat = 0; repeat < scale; ++repeat) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels,
              int scale) {
  return Write(path, width, height, pixels, scale, false);
}

bool WritePngWithAlpha(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  return Write(path, width, height, pixels, 1, true);
}

}  // namespace pendulix_tools
