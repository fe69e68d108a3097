// SPDX-License-Identifier: GPL-3.0-or-later
// RIFF files written by tests, byte by byte (little-endian numbers, padded chunks, lists): the
// small soundfonts whose every field a test chooses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace riff_writer {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// `text` in a field of `size` bytes, cut or padded with zeros.
inline void PutText(Bytes& out, const char* text, std::size_t size) {
  const std::size_t length = std::min(std::strlen(text), size);
  out.insert(out.end(), text, text + length);
  out.resize(out.size() + size - length);
}
inline Bytes Chunk(const char* id, const Bytes& data) {
  Bytes chunk;
  PutText(chunk, id, 4);
  Put32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), data.begin(), data.end());
  if (data.size() % 2) chunk.push_back(0);
  return chunk;
}
inline Bytes List(const char* type, std::initializer_list<Bytes> chunks) {
  Bytes data;
  PutText(data, type, 4);
  for (const Bytes& chunk : chunks) data.insert(data.end(), chunk.begin(), chunk.end());
  return Chunk("LIST", data);
}

}  // namespace riff_writer
