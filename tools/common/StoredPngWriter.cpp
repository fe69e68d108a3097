// SPDX-License-Identifier: GPL-3.0-or-later
// PNG output without libpng, for a build that has none (the Windows build's tests): the image
// data goes into the zlib stream as stored blocks, uncompressed, which every reader takes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "PngWriter.h"

namespace pendulix_tools {
namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(Bytes& out, const char type[5], const Bytes& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored blocks of at most 65535 bytes, with its Adler-32.
Bytes StoredZlib(const Bytes& raw) {
  Bytes out{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<unsigned char>(length));
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(~length));
    out.push_back(static_cast<unsigned char>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

bool Write(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels, int scale,
           bool alpha) {
  if (width <= 0 || height <= 0 || scale <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  const int outWidth = width * scale;
  const int outHeight = height * scale;
  const int channels = alpha ? 4 : 3;
  Bytes raw;
  raw.reserve(static_cast<std::size_t>(outHeight) * (1 + static_cast<std::size_t>(outWidth) * channels));
  for (int y = 0; y < outHeight; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < outWidth; ++x) {
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y / scale) * width + x / scale];
      raw.push_back(static_cast<unsigned char>(pixel >> 16));
      raw.push_back(static_cast<unsigned char>(pixel >> 8));
      raw.push_back(static_cast<unsigned char>(pixel));
      if (alpha) raw.push_back(static_cast<unsigned char>(pixel >> 24));
    }
  }
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian(header, static_cast<std::uint32_t>(outWidth));
  PutBigEndian(header, static_cast<std::uint32_t>(outHeight));
  header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", {});
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  return file && std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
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
