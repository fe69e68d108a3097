// SPDX-License-Identifier: GPL-3.0-or-later
// The drum-sample player against FluidSynth: the same notes from the same drum kit start at the
// same frame, as loud, with the same envelope and about as long; and the player on its own:
// note-offs, exclusive classes, silence, and damaged soundfonts that never make it read out of
// bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "RiffWriter.h"

#include "backends/synth/DrumKitSoundFont.h"
#include "backends/synth/DrumSamplePlayer.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "os/Midi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using synth::DrumSamplePlayer;

constexpr BYTE kPercussion = 9;

backends::ShortMessage Message(BYTE status, BYTE data1, BYTE data2 = 0) { return {{status, data1, data2}, 3}; }
backends::ShortMessage NoteOn(BYTE note, BYTE velocity) { return Message(0x90 | kPercussion, note, velocity); }
backends::ShortMessage NoteOff(BYTE note) { return Message(0x80 | kPercussion, note); }

// Interleaved stereo, a block at a time, with messages applied before the block they fall in.
struct Played {
  std::vector<float> samples;
  int silentFromBlock = -1;  // the first block after which IsSilent held, -1 for none

  std::size_t Frames() const { return samples.size() / 2; }
  float Frame(std::size_t frame) const {
    return std::max(std::abs(samples[2 * frame]), std::abs(samples[2 * frame + 1]));
  }
};

struct TimedMessage {
  int frame;
  backends::ShortMessage message;
};

template <typename Synth>
Played Play(Synth& synth, const std::vector<TimedMessage>& messages, int frames) {
  const int block = synth.BlockFrames();
  Played played;
  played.samples.resize(2 * static_cast<std::size_t>((frames + block - 1) / block * block));
  std::size_t next = 0;
  for (int at = 0, index = 0; at < frames; at += block, ++index) {
    while (next < messages.size() && messages[next].frame < at + block) synth.Apply(messages[next++].message);
    synth.RenderBlock(played.samples.data() + 2 * static_cast<std::size_t>(at));
    if (synth.IsSilent() && played.silentFromBlock < 0 && next == messages.size()) played.silentFromBlock = index;
    if (!synth.IsSilent()) played.silentFromBlock = -1;
  }
  return played;
}

// Figures of one note, as an ear would compare two renderings of it.
struct Figures {
  std::optional<std::size_t> onset;  // the first frame out of digital silence
  double peakDb = -INFINITY;
  std::vector<double> rmsDb;  // 10 ms windows over the first 100 ms from the onset
  std::size_t soundingFrames = 0;  // from the onset to the last frame above -60 dBFS
  std::size_t lastNonZero = 0;
};

double Db(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-10)); }

Figures Measure(const Played& played, int rate) {
  Figures figures;
  float peak = 0;
  std::size_t lastLoud = 0;
  for (std::size_t frame = 0; frame < played.Frames(); ++frame) {
    const float level = played.Frame(frame);
    if (level != 0 && !figures.onset) figures.onset = frame;
    if (level != 0) figures.lastNonZero = frame;
    if (level > 0.001f) lastLoud = frame;
    peak = std::max(peak, level);
  }
  figures.peakDb = Db(peak);
  if (!figures.onset) return figures;
  figures.soundingFrames = lastLoud - *figures.onset;
  const std::size_t window = static_cast<std::size_t>(rate) / 100;
  for (std::size_t from = *figures.onset; figures.rmsDb.size() < 10; from += window) {
    double sum = 0;
    for (std::size_t frame = from; frame < from + window && frame < played.Frames(); ++frame)
      sum += (played.samples[2 * frame] * played.samples[2 * frame] +
              played.samples[2 * frame + 1] * played.samples[2 * frame + 1]) / 2;
    figures.rmsDb.push_back(Db(std::sqrt(sum / static_cast<double>(window))));
  }
  return figures;
}

// ---- Against FluidSynth, from the soundfonts Debian ships ----

// Installed, or unpacked by a Windows build for its kit (FluidR3_GM: installed, it would be the
// machine's default soundfont).
std::string InstalledSoundFont(const char* name) {
  for (const std::string& folder : {std::string(synth::kSystemSoundFontFolder), std::string(UNPACKED_SOUNDFONT_FOLDER)}) {
    const std::string path = folder + "/" + name;
    if (!folder.empty() && std::filesystem::exists(path)) return path;
  }
  return {};
}

struct Comparison {
  const char* soundFont;
  BYTE note, velocity;
  int rate;
};

// One note at `velocity`, released after 130 ms as the beat thread releases it, for 2 s.
std::vector<TimedMessage> BeatNote(BYTE note, BYTE velocity, int rate) {
  return {{0, NoteOn(note, velocity)}, {rate * 130 / 1000, NoteOff(note)}};
}

class AgainstFluidSynth : public testing::TestWithParam<const char*> {};

// Tolerances. The player renders as FluidSynth does (4-point interpolation at the same phase,
// envelopes and filter a block at a time, the amplitude ramped within it): its onsets fall on
// the same frame, and its levels stand 0.4 dB above FluidSynth's for every note and velocity of
// both kits, a constant that is no fault of shape. 1 dB for the peak and 1.5 dB for each 10 ms
// window while it is loud (above -50 dBFS) leave room for that and catch any wrong generator,
// which is off by several dB. Lengths to -60 dBFS differ by a block or two, and where the
// release ends below the noise floor by up to 50 ms.
constexpr double kPeakToleranceDb = 1.0;
constexpr double kRmsToleranceDb = 1.5;
constexpr double kQuietDb = -50;

TEST_P(AgainstFluidSynth, EachNoteStartsAtTheSameFrameAsLoudAndAsLong) {
  const std::string path = InstalledSoundFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const Bytes kit = synth::ReadDrumKitSoundFont(path);
  ASSERT_FALSE(kit.empty());
  for (int rate : {48000, 44100}) {
    const auto fluid = synth::Synthesizer::Create(path, rate);
    const auto player = DrumSamplePlayer::Create(kit, rate);
    ASSERT_TRUE(fluid && player);
    for (BYTE note : {33, 37, 35, 38, 42, 56, 76, 77}) {
      for (BYTE velocity : {127, 100, 64, 30}) {
        const auto messages = BeatNote(note, velocity, rate);
        const Played expected = Play(*fluid, messages, 2 * rate);
        const Played got = Play(*player, messages, 2 * rate);
        const Figures want = Measure(expected, rate), have = Measure(got, rate);
        const std::string what = std::string(GetParam()) + " note " + std::to_string(note) + " velocity " +
                                 std::to_string(velocity) + " at " + std::to_string(rate) + " Hz";
        ASSERT_TRUE(want.onset) << what << " is silent from FluidSynth";
        EXPECT_EQ(have.onset, want.onset) << what;
        EXPECT_NEAR(have.peakDb, want.peakDb, kPeakToleranceDb) << what;
        for (std::size_t i = 0; i < want.rmsDb.size(); ++i) {
          if (want.rmsDb[i] < kQuietDb && have.rmsDb[i] < kQuietDb) continue;
          EXPECT_NEAR(have.rmsDb[i], want.rmsDb[i], kRmsToleranceDb) << what << ", " << i * 10 << " ms in";
        }
        const double lengthMs = want.soundingFrames * 1000.0 / rate, gotMs = have.soundingFrames * 1000.0 / rate;
        EXPECT_NEAR(gotMs, lengthMs, std::max(50.0, 0.1 * lengthMs)) << what;
        EXPECT_GE(got.silentFromBlock, 0) << what << " is not silent after 2 s";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kits, AgainstFluidSynth, testing::Values("FluidR3_GM.sf2", "TimGM6mb.sf2"));

// ---- A small soundfont of our own ----

using riff_writer::Chunk;
using riff_writer::List;
using riff_writer::Put16;
using riff_writer::Put32;
using riff_writer::PutText;

using Generators = std::vector<std::pair<std::uint16_t, std::uint16_t>>;  // kind, amount
std::uint16_t Range(int low, int high) { return static_cast<std::uint16_t>(low | high << 8); }

struct SmallSample {
  std::vector<std::int16_t> points;
  std::uint32_t loopStart = 0, loopEnd = 0, rate = 48000;
};

// One preset (bank 128, preset 0) of zones, each one instrument of zones: a zone without its
// last generator naming what it plays is a global zone.
struct SmallSoundFont {
  std::vector<Generators> presetZones;
  std::vector<std::vector<Generators>> instruments;
  std::vector<SmallSample> samples;

  Bytes Write() const {
    Bytes phdr, pbag, pgen, inst, ibag, igen, shdr, smpl;
    auto zones = [](const std::vector<Generators>& list, Bytes& bag, Bytes& gen) {
      for (const Generators& zone : list) {
        Put16(bag, static_cast<std::uint32_t>(gen.size() / 4));
        Put16(bag, 0);
        for (const auto& [kind, amount] : zone) Put16(gen, kind), Put16(gen, amount);
      }
    };
    PutText(phdr, "Standard", 20);
    Put16(phdr, 0), Put16(phdr, 128), Put16(phdr, 0);
    phdr.resize(phdr.size() + 12);
    zones(presetZones, pbag, pgen);
    PutText(phdr, "EOP", 24);
    Put16(phdr, static_cast<std::uint32_t>(pbag.size() / 4));
    phdr.resize(phdr.size() + 12);
    Put16(pbag, static_cast<std::uint32_t>(pgen.size() / 4)), Put16(pbag, 0);
    pgen.resize(pgen.size() + 4);
    for (const auto& instrument : instruments) {
      PutText(inst, "Drum", 20);
      Put16(inst, static_cast<std::uint32_t>(ibag.size() / 4));
      zones(instrument, ibag, igen);
    }
    PutText(inst, "EOI", 20);
    Put16(inst, static_cast<std::uint32_t>(ibag.size() / 4));
    Put16(ibag, static_cast<std::uint32_t>(igen.size() / 4)), Put16(ibag, 0);
    igen.resize(igen.size() + 4);
    for (const SmallSample& sample : samples) {
      const auto start = static_cast<std::uint32_t>(smpl.size() / 2);
      for (std::int16_t point : sample.points) Put16(smpl, static_cast<std::uint16_t>(point));
      smpl.resize(smpl.size() + 2 * 46);
      PutText(shdr, "sample", 20);
      for (std::uint32_t point : {start, start + static_cast<std::uint32_t>(sample.points.size()),
                                  start + sample.loopStart, start + sample.loopEnd, sample.rate})
        Put32(shdr, point);
      shdr.push_back(60), shdr.push_back(0);
      Put16(shdr, 0), Put16(shdr, 1);
    }
    PutText(shdr, "EOS", 46);
    Bytes version;
    Put16(version, 2), Put16(version, 1);
    Bytes body;
    PutText(body, "sfbk", 4);
    for (const Bytes& part :
         {List("INFO", {Chunk("ifil", version)}), List("sdta", {Chunk("smpl", smpl)}),
          List("pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pmod", Bytes(10)), Chunk("pgen", pgen),
                        Chunk("inst", inst), Chunk("ibag", ibag), Chunk("imod", Bytes(10)), Chunk("igen", igen),
                        Chunk("shdr", shdr)})})
      body.insert(body.end(), part.begin(), part.end());
    return Chunk("RIFF", body);
  }
};

// A steady tone at full scale, 0.1 s of it at 48 kHz.
SmallSample Tone(std::uint32_t loopStart = 0, std::uint32_t loopEnd = 0) {
  SmallSample sample;
  for (int i = 0; i < 4800; ++i) sample.points.push_back(static_cast<std::int16_t>(i % 48 < 24 ? 16000 : -16000));
  sample.loopStart = loopStart;
  sample.loopEnd = loopEnd;
  return sample;
}

constexpr int kRate = 48000;
constexpr BYTE kShort = 40, kHeld = 41, kOpenHat = 46, kClosedHat = 42, kLayered = 50;

// A short one-shot drum; a looped one that sounds until released; two hi-hats of one exclusive
// class; a drum whose soft and hard strokes are different zones, the hard one set louder at
// preset level. The instrument's global zone gives every zone a fast release, and every key the
// sample's own pitch.
SmallSoundFont Kit() {
  SmallSoundFont kit;
  kit.presetZones = {{{synth::kKeyRange, Range(kShort, kLayered)}, {synth::kInstrument, 0}}};
  kit.instruments = {{
      {{synth::kVolEnvRelease, static_cast<std::uint16_t>(-7200)}, {synth::kScaleTuning, 0}},
      {{synth::kKeyRange, Range(kShort, kShort)}, {synth::kSampleId, 0}},
      {{synth::kKeyRange, Range(kHeld, kHeld)}, {synth::kSampleModes, 1}, {synth::kSampleId, 1}},
      {{synth::kKeyRange, Range(kOpenHat, kOpenHat)}, {synth::kExclusiveClass, 1}, {synth::kSampleModes, 1},
       {synth::kSampleId, 1}},
      {{synth::kKeyRange, Range(kClosedHat, kClosedHat)}, {synth::kExclusiveClass, 1}, {synth::kSampleId, 0}},
      {{synth::kKeyRange, Range(kLayered, kLayered)}, {synth::kVelocityRange, Range(0, 63)},
       {synth::kInitialAttenuation, 200}, {synth::kSampleId, 0}},
      {{synth::kKeyRange, Range(kLayered, kLayered)}, {synth::kVelocityRange, Range(64, 127)}, {synth::kSampleId, 0}},
  }};
  kit.samples = {Tone(), Tone(480, 4800)};
  return kit;
}

std::unique_ptr<DrumSamplePlayer> SmallPlayer() { return DrumSamplePlayer::Create(Kit().Write(), kRate); }

float PeakBetween(const Played& played, double fromSeconds, double untilSeconds) {
  float peak = 0;
  for (auto frame = static_cast<std::size_t>(fromSeconds * kRate);
       frame < played.Frames() && frame < static_cast<std::size_t>(untilSeconds * kRate); ++frame)
    peak = std::max(peak, played.Frame(frame));
  return peak;
}

TEST(DrumSamplePlayerTest, ANoteOffReleasesALoopedDrumAndAllSoundOffEndsItAtOnce) {
  struct Case {
    const char* what;
    backends::ShortMessage stop;
  };
  for (const Case& c : {Case{"note-off", NoteOff(kHeld)}, Case{"note-on at velocity 0", NoteOn(kHeld, 0)},
                        Case{"all notes off", Message(0xB9, 123, 0)}}) {
    const auto player = SmallPlayer();
    ASSERT_TRUE(player);
    const Played played = Play(*player, {{0, NoteOn(kHeld, 127)}, {kRate / 2, c.stop}}, kRate);
    EXPECT_GT(PeakBetween(played, 0.4, 0.5), 0.1f) << c.what << ": the loop does not hold the drum";
    // A release of 16 ms.
    EXPECT_EQ(PeakBetween(played, 0.55, 1.0), 0.0f) << c.what << " does not release the drum";
    EXPECT_GE(played.silentFromBlock, 0) << c.what;
  }
  const auto player = SmallPlayer();
  const Played cut = Play(*player, {{0, NoteOn(kHeld, 127)}, {kRate / 2, Message(0xB9, 120, 0)}}, kRate);
  EXPECT_EQ(PeakBetween(cut, 0.5 + 64.0 / kRate, 1.0), 0.0f) << "all sound off leaves the drum sounding";
}

TEST(DrumSamplePlayerTest, AShortDrumEndsWithItsSampleAndOtherChannelsAreNotHeard) {
  const auto player = SmallPlayer();
  const Played played = Play(*player, {{0, NoteOn(kShort, 127)}, {0, Message(0x90, kShort, 127)}}, kRate / 2);
  EXPECT_GT(PeakBetween(played, 0, 0.1), 0.1f);
  EXPECT_EQ(PeakBetween(played, 0.1 + 64.0 / kRate, 0.5), 0.0f);
  EXPECT_GE(played.silentFromBlock, 0);
  EXPECT_LE(played.silentFromBlock * 64, kRate / 10 + 64) << "silent only from frame " << played.silentFromBlock * 64;
}

TEST(DrumSamplePlayerTest, ANoteOfAnExclusiveClassCutsTheOtherOfItsClass) {
  const auto player = SmallPlayer();
  // The open hat loops on; the closed one, struck at 0.3 s, ends by 0.4 s and cuts it.
  const Played played = Play(*player, {{0, NoteOn(kOpenHat, 127)}, {kRate * 3 / 10, NoteOn(kClosedHat, 127)}}, kRate * 2);
  const Played alone = Play(*SmallPlayer(), {{0, NoteOn(kOpenHat, 127)}}, kRate * 2);
  EXPECT_GT(PeakBetween(alone, 1.5, 2.0), 0.1f) << "the open hat does not ring on alone";
  EXPECT_LT(PeakBetween(played, 1.5, 2.0), 0.2f * PeakBetween(alone, 1.5, 2.0)) << "the closed hat does not cut it";
  EXPECT_GT(PeakBetween(played, 0.3, 0.35), 0.1f) << "the closed hat is not heard";
}

TEST(DrumSamplePlayerTest, VelocityChoosesTheZoneAndItsLoudness) {
  struct Case {
    BYTE velocity;
    double expectedDb;  // against velocity 127: the curve of the default modulator, and the soft zone's 8 dB
  };
  const Played loudest = Play(*SmallPlayer(), {{0, NoteOn(kLayered, 127)}}, kRate / 20);
  for (const Case& c : {Case{64, 40 * std::log10(64 / 127.0)}, Case{63, 40 * std::log10(63 / 127.0) - 8}}) {
    const Played played = Play(*SmallPlayer(), {{0, NoteOn(kLayered, c.velocity)}}, kRate / 20);
    EXPECT_NEAR(Db(PeakBetween(played, 0.01, 0.05)) - Db(PeakBetween(loudest, 0.01, 0.05)), c.expectedDb, 0.2)
        << "velocity " << int{c.velocity};
  }
}

TEST(DrumSamplePlayerTest, SilenceAllEndsEveryVoiceAndTheNextNoteSoundsAgain) {
  const auto player = SmallPlayer();
  std::vector<float> block(2 * DrumSamplePlayer::kBlockFrames);
  player->Apply(NoteOn(kHeld, 127));
  player->RenderBlock(block.data());
  ASSERT_FALSE(player->IsSilent());
  player->SilenceAll();
  EXPECT_TRUE(player->IsSilent());
  player->RenderBlock(block.data());
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0; }));
  player->Apply(NoteOn(kHeld, 127));
  player->RenderBlock(block.data());
  player->RenderBlock(block.data());
  EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](float s) { return s != 0; }));
}

// ---- Damaged soundfonts ----

// Plays every note of the kit, so that whatever was read is used.
bool PlaysWithoutFault(const Bytes& soundFont) {
  const auto player = DrumSamplePlayer::Create(soundFont, kRate);
  if (!player) return false;
  for (BYTE note = 0; note < 128; ++note) player->Apply(NoteOn(note, 127));
  std::vector<float> block(2 * DrumSamplePlayer::kBlockFrames);
  for (int i = 0; i < 100; ++i) player->RenderBlock(block.data());
  return std::all_of(block.begin(), block.end(), [](float s) { return std::isfinite(s); });
}

TEST(DrumSamplePlayerTest, EveryTruncationOfTheFileIsRefused) {
  const Bytes whole = Kit().Write();
  ASSERT_TRUE(PlaysWithoutFault(whole));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(DrumSamplePlayer::Create(cut, kRate)) << "a file cut at " << size << " bytes";
  }
}

TEST(DrumSamplePlayerTest, WhatADamagedFileNamesWrongIsLeftOutOrRefused) {
  struct Case {
    const char* what;
    std::function<void(SmallSoundFont&)> damage;
    bool plays;  // what else there is still plays
  };
  const Case cases[] = {
      {"an instrument out of range", [](SmallSoundFont& k) { k.presetZones[0].back().second = 7; }, false},
      {"a sample out of range", [](SmallSoundFont& k) { k.instruments[0][1].back().second = 9; }, true},
      {"a sample at rate 0", [](SmallSoundFont& k) { k.samples[0].rate = 0; }, true},
      {"a sample at 4 GHz", [](SmallSoundFont& k) { k.samples[1].rate = 0xFFFFFFFF; }, true},
      {"every sample at rate 1", [](SmallSoundFont& k) { k.samples[0].rate = k.samples[1].rate = 1; }, false},
      {"a loop past the sample", [](SmallSoundFont& k) { k.samples[1].loopEnd = 1000000; }, true},
      {"a loop turned round", [](SmallSoundFont& k) { std::swap(k.samples[1].loopStart, k.samples[1].loopEnd); }, true},
      {"start and end offsets far past the sample",
       [](SmallSoundFont& k) {
         k.instruments[0][2].insert(k.instruments[0][2].begin(), {{synth::kEndAddressCoarseOffset, 30000},
                                                                  {synth::kStartAddressOffset, 30000},
                                                                  {synth::kEndLoopAddressCoarseOffset, 30000}});
       },
       true},
      {"a pitch beyond hearing", [](SmallSoundFont& k) { k.instruments[0][1].insert(k.instruments[0][1].begin(), {synth::kCoarseTune, 120}); }, true},
  };
  for (const Case& c : cases) {
    SmallSoundFont kit = Kit();
    c.damage(kit);
    EXPECT_EQ(PlaysWithoutFault(kit.Write()), c.plays) << c.what;
  }
  // Sample points past the data: the sample's end moved beyond the smpl chunk.
  Bytes pastTheData = Kit().Write();
  const auto shdr = std::search(pastTheData.begin(), pastTheData.end(), std::begin("shdr"), std::end("shdr") - 1);
  ASSERT_NE(shdr, pastTheData.end());
  for (std::size_t sample = 0; sample < 2; ++sample) {
    auto end = shdr + 8 + static_cast<std::ptrdiff_t>(46 * sample + 24);
    end[2] = 0x7F;  // some 8 million points on
  }
  EXPECT_FALSE(PlaysWithoutFault(pastTheData)) << "samples past the data";
  EXPECT_FALSE(DrumSamplePlayer::Create(Kit().Write(), 0));
  EXPECT_FALSE(DrumSamplePlayer::Create(Kit().Write(), NAN));
}

}  // namespace
