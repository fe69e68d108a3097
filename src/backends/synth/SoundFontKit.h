// SPDX-License-Identifier: GPL-3.0-or-later
// One preset of a SoundFont 2 file, read from memory into what the drum-sample player plays:
// its zones with their generators already summed as the format says, and the samples they name.
// Portable C++ on purpose: the Windows program plays the kit with it, without FluidSynth.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace synth {

// The generators of SoundFont 2.01 that the player reads, by their numbers in the format.
enum Generator : std::uint8_t {
  kStartAddressOffset = 0,
  kEndAddressOffset = 1,
  kStartLoopAddressOffset = 2,
  kEndLoopAddressOffset = 3,
  kStartAddressCoarseOffset = 4,
  kModEnvToPitch = 7,
  kInitialFilterFc = 8,
  kInitialFilterQ = 9,
  kModEnvToFilterFc = 11,
  kEndAddressCoarseOffset = 12,
  kPan = 17,
  kModEnvDelay = 25,
  kModEnvAttack = 26,
  kModEnvHold = 27,
  kModEnvDecay = 28,
  kModEnvSustain = 29,
  kModEnvRelease = 30,
  kKeyToModEnvHold = 31,
  kKeyToModEnvDecay = 32,
  kVolEnvDelay = 33,
  kVolEnvAttack = 34,
  kVolEnvHold = 35,
  kVolEnvDecay = 36,
  kVolEnvSustain = 37,
  kVolEnvRelease = 38,
  kKeyToVolEnvHold = 39,
  kKeyToVolEnvDecay = 40,
  kInstrument = 41,
  kKeyRange = 43,
  kVelocityRange = 44,
  kStartLoopAddressCoarseOffset = 45,
  kKeyNumber = 46,
  kVelocity = 47,
  kInitialAttenuation = 48,
  kEndLoopAddressCoarseOffset = 50,
  kCoarseTune = 51,
  kFineTune = 52,
  kSampleId = 53,
  kSampleModes = 54,
  kScaleTuning = 56,
  kExclusiveClass = 57,
  kOverridingRootKey = 58,
  kGeneratorCount = 61,
};

// A sample's header, its points checked to lie within the kit's sample data.
struct KitSample {
  std::uint32_t start = 0, end = 0;  // end is one past the last point
  std::uint32_t loopStart = 0, loopEnd = 0;
  std::uint32_t sampleRate = 0;
  std::uint8_t originalPitch = 60;
  std::int8_t pitchCorrection = 0;  // cents
  float loopPeak = 0;               // the largest magnitude within the loop, full scale 1
};

// A key and velocity range of the preset with the sample it plays and every generator's value
// there: the instrument zone's (or its global zone's, or the format's default), plus the preset
// zone's (or its global zone's) where the format has preset values add.
struct KitZone {
  std::uint8_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
  std::uint32_t sample = 0;  // index into SoundFontKit::samples
  std::array<std::int32_t, kGeneratorCount> generators{};
};

struct SoundFontKit {
  std::vector<float> points;  // all sample data, full scale at +-1
  std::vector<KitSample> samples;
  std::vector<KitZone> zones;
};

// The preset `program` of `bank` in a SoundFont 2 file. Nothing when the file is not one the
// reader can take apart, or the preset is not in it or plays nothing. What a damaged file gets
// wrong (a zone naming what is not there, a sample past the data or at no usable rate) leaves
// that zone out.
std::optional<SoundFontKit> ReadSoundFontKit(std::span<const std::uint8_t> soundFont, int bank, int program);

}  // namespace synth
