// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/MixFormat.h"

#include <cstring>

namespace synth {
namespace {

// An integer sample of `containerBytes` bytes, little-endian, with the 16-bit value in its most
// significant bits: exact, and the same level at every width.
void WriteInteger(std::int16_t sample, int containerBytes, std::byte* out) {
  const auto bits = static_cast<std::uint16_t>(sample);
  for (int i = 0; i < containerBytes - 2; ++i) out[i] = std::byte{0};
  out[containerBytes - 2] = static_cast<std::byte>(bits & 0xFF);
  out[containerBytes - 1] = static_cast<std::byte>(bits >> 8);
}

void WriteFloat(std::int16_t sample, std::byte* out) {
  const float value = static_cast<float>(sample) / 32768.0f;
  std::memcpy(out, &value, sizeof value);
}

}  // namespace

bool MixFormat::Writable() const {
  if (sampleRate <= 0 || channels < 1) return false;
  if (isFloat) return containerBytes == 4 && validBits == 32;
  return containerBytes >= 2 && containerBytes <= 4 && validBits >= 16 && validBits <= containerBytes * 8;
}

void WriteInMixFormat(const std::int16_t* stereo, int frames, const MixFormat& format, std::byte* out) {
  const int sampleBytes = format.containerBytes;
  const auto write = [&](std::int16_t sample, std::byte* at) {
    if (format.isFloat) {
      WriteFloat(sample, at);
    } else {
      WriteInteger(sample, sampleBytes, at);
    }
  };
  for (int frame = 0; frame < frames; ++frame) {
    const std::int16_t left = stereo[2 * frame], right = stereo[2 * frame + 1];
    std::byte* at = out + static_cast<std::ptrdiff_t>(frame) * format.FrameBytes();
    if (format.channels == 1) {
      write(static_cast<std::int16_t>((left + right) / 2), at);
      continue;
    }
    write(left, at);
    write(right, at + sampleBytes);
    // Silence is all zero bytes, in float as in integer samples.
    std::memset(at + 2 * sampleBytes, 0, static_cast<std::size_t>((format.channels - 2) * sampleBytes));
  }
}

}  // namespace synth
