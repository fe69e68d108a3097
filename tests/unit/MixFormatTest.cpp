// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer's stereo 16-bit audio in the sample format a system mixer takes: every width
// and kind at the same level, stereo in the first two channels, the others silent.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "backends/synth/MixFormat.h"

namespace {

using synth::MixFormat;
using synth::WriteInMixFormat;

std::vector<unsigned char> Written(const std::vector<std::int16_t>& stereo, const MixFormat& format) {
  std::vector<unsigned char> out(stereo.size() / 2 * static_cast<std::size_t>(format.FrameBytes()), 0xAB);
  WriteInMixFormat(stereo.data(), static_cast<int>(stereo.size() / 2), format, reinterpret_cast<std::byte*>(out.data()));
  return out;
}

float FloatAt(const std::vector<unsigned char>& bytes, std::size_t sample) {
  float value;
  std::memcpy(&value, bytes.data() + sample * 4, 4);
  return value;
}

TEST(MixFormatTest, FloatSamplesAreTheSixteenBitOnesOverFullScale) {
  const MixFormat format{48000, 2, 4, 32, true};
  const auto out = Written({-32768, 32767, 0, 16384}, format);
  EXPECT_EQ(FloatAt(out, 0), -1.0f);
  EXPECT_EQ(FloatAt(out, 1), 32767.0f / 32768.0f);
  EXPECT_EQ(FloatAt(out, 2), 0.0f);
  EXPECT_EQ(FloatAt(out, 3), 0.5f);
}

TEST(MixFormatTest, IntegerSamplesOfEveryWidthHoldTheSampleInTheirTopBits) {
  struct Case {
    int containerBytes;
    int validBits;
    std::vector<unsigned char> expected;  // the frame {0x1234, -2}, little-endian
  };
  const Case cases[] = {
      {2, 16, {0x34, 0x12, 0xFE, 0xFF}},
      {3, 24, {0x00, 0x34, 0x12, 0x00, 0xFE, 0xFF}},
      {4, 24, {0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF}},
      {4, 32, {0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0xFE, 0xFF}},
  };
  for (const Case& c : cases) {
    const MixFormat format{44100, 2, c.containerBytes, c.validBits, false};
    ASSERT_TRUE(format.Writable()) << c.containerBytes << " bytes, " << c.validBits << " bits";
    EXPECT_EQ(Written({0x1234, -2}, format), c.expected) << c.containerBytes << " bytes, " << c.validBits << " bits";
  }
}

TEST(MixFormatTest, MoreChannelsThanTwoAreSilentAndOneChannelHoldsTheMean) {
  const auto surround = Written({1000, -1000, 300, 500}, MixFormat{48000, 6, 4, 32, true});
  ASSERT_EQ(surround.size(), 2u * 6 * 4);
  const float expected[] = {1000 / 32768.0f, -1000 / 32768.0f, 0, 0, 0, 0, 300 / 32768.0f, 500 / 32768.0f, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(FloatAt(surround, i), expected[i]) << "sample " << i;

  EXPECT_EQ(Written({1000, -3000, 32767, 32767}, MixFormat{48000, 1, 2, 16, false}),
            (std::vector<unsigned char>{0x18, 0xFC, 0xFF, 0x7F}));  // -1000, 32767
}

TEST(MixFormatTest, FormatsItCannotWriteAreSaidSo) {
  const MixFormat unwritable[] = {
      {48000, 2, 8, 64, true},   // double
      {48000, 2, 2, 16, true},   // half float
      {48000, 2, 1, 8, false},   // 8-bit
      {48000, 2, 4, 33, false},  // more bits than room
      {48000, 0, 4, 32, true},
      {0, 2, 4, 32, true},
  };
  for (const MixFormat& format : unwritable)
    EXPECT_FALSE(format.Writable()) << format.containerBytes << " bytes, " << format.validBits << " bits, "
                                    << format.channels << " channels at " << format.sampleRate;
}

}  // namespace
