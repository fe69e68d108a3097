// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting a soundfont down to its standard drum kit: the percussion channel sounds exactly as it
// does from the whole soundfont, nothing sounds again once a drum has faded, and a damaged file
// gives nothing to load rather than a read out of bounds.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "RiffWriter.h"

#include "backends/synth/DrumKitSoundFont.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "os/Midi.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using synth::Synthesizer;

// Besides being the rate both synthesizers render at, this goes into the sample headers of the
// small soundfont. A sample there plays point for frame at key 60, and at key 36, two octaves
// lower, the 2400 points of the kick last 9600 frames, or 200 ms.
constexpr int kRate = 48000;
// Channels count from 0 in a status byte, so 9 is the channel General MIDI numbers 10 and keeps
// for percussion.
constexpr BYTE kPercussion = 9;
constexpr BYTE kMelodic = 0;

// The count of 3 goes with each message, a program change included, whose unused third byte stays
// 0.
backends::ShortMessage Message(BYTE status, BYTE data1, BYTE data2 = 0) {
  return {{status, data1, data2}, 3};
}

// FluidSynth set up as Synthesizer sets it up, but with all of a soundfont read into memory:
// what the drum kit must sound like.
class WholeSoundFontSynth {
 public:
  // A soundfont that fails to load leaves loaded_ false and skips the warm-up, so a test must
  // check Loaded() before it compares any sound. The settings have to be filled in before
  // new_fluid_synth, which reads them as it sets up the synthesizer.
  explicit WholeSoundFontSynth(const std::string& soundFont) : settings_(new_fluid_settings()) {
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings_, "synth.gain", 1.0);
    fluid_settings_setint(settings_, "synth.polyphony", 64);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
    synth_ = new_fluid_synth(settings_);
    // The last argument makes FluidSynth assign presets to the channels anew, so that the
    // percussion channel finds its drum kit without a program change.
    loaded_ = fluid_synth_sfload(synth_, soundFont.c_str(), 1) != FLUID_FAILED;
    if (loaded_) WarmUp();
  }
  // The synthesizer goes first because it still uses the settings it was created with.
  ~WholeSoundFontSynth() {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  // A copy would hold the same two pointers and delete them a second time.
  WholeSoundFontSynth(const WholeSoundFontSynth&) = delete;
  WholeSoundFontSynth& operator=(const WholeSoundFontSynth&) = delete;

  bool Loaded() const { return loaded_; }
  int BlockFrames() const { return fluid_synth_get_internal_bufsize(synth_); }
  // The three kinds of message the tests send are passed on, and any other kind is ignored.
  void Apply(const backends::ShortMessage& message) {
    if (message.Kind() == 0x90)
      fluid_synth_noteon(synth_, message.Channel(), message.Data1(), message.Data2());
    if (message.Kind() == 0x80) fluid_synth_noteoff(synth_, message.Channel(), message.Data1());
    if (message.Kind() == 0xC0) fluid_synth_program_change(synth_, message.Channel(), message.Data1());
  }
  // Left and right go into one buffer: both start from the same pointer, left at offset 0 and
  // right at offset 1, each stepping by 2. The buffer needs room for 2 * BlockFrames() floats.
  void RenderBlock(float* interleaved) {
    fluid_synth_write_float(synth_, BlockFrames(), interleaved, 0, 2, interleaved, 1, 2);
  }

 private:
  // FluidSynth's first voice sounds unlike every later one: the synthesizer under test plays a
  // short note and silences it before anything else, and so does this one.
  void WarmUp() {
    std::vector<float> block(2 * static_cast<std::size_t>(BlockFrames()));
    fluid_synth_noteon(synth_, kPercussion, 35, 127);
    RenderBlock(block.data());
    RenderBlock(block.data());
    // Channel -1 stands for all channels. One more block is rendered and thrown away afterwards,
    // so that nothing left of the warm-up note lands in the first sound compared.
    fluid_synth_all_sounds_off(synth_, -1);
    RenderBlock(block.data());
  }

  fluid_settings_t* settings_;
  fluid_synth_t* synth_ = nullptr;
  bool loaded_ = false;
};

// What a synthesizer plays for one note at full velocity, released after 130 ms as the beat
// thread releases it: 1.5 s of interleaved stereo from the note-on.
template <typename Synth>
std::vector<float> Play(Synth& synth, BYTE channel, BYTE note) {
  // At 48000 Hz these are 72000 frames in all and a note-off at frame 6240.
  constexpr int kFrames = kRate * 3 / 2;
  constexpr int kNoteOffFrame = kRate * 130 / 1000;
  const int block = synth.BlockFrames();
  // The length is rounded up to whole blocks, since RenderBlock writes a full block even when
  // kFrames ends inside it. Blocks of 64 frames divide 72000 evenly and give 144000 floats.
  std::vector<float> sound(2 * static_cast<std::size_t>((kFrames + block - 1) / block * block));
  synth.Apply(Message(0x90 | channel, note, 127));
  for (int frame = 0; frame < kFrames; frame += block) {
    // The note-off is sent before the block that contains its frame. With blocks of 64 frames that
    // is the block from 6208 to 6271, so the release comes up to one block early, by the same
    // amount for two synthesizers with equal block sizes.
    if (frame <= kNoteOffFrame && kNoteOffFrame < frame + block) synth.Apply(Message(0x80 | channel, note));
    synth.RenderBlock(sound.data() + 2 * static_cast<std::size_t>(frame));
  }
  return sound;
}

// `from` counts interleaved samples, not frames. From the end of the sound onwards there is
// nothing to measure and the peak is 0.
float Peak(const std::vector<float>& sound, std::size_t from = 0) {
  float peak = 0;
  for (std::size_t i = from; i < sound.size(); ++i) peak = std::max(peak, std::abs(sound[i]));
  return peak;
}

// Sounds of different lengths count as infinitely far apart, so a comparison against any tolerance
// fails instead of reading past the shorter one.
float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return INFINITY;
  float largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

std::string SystemSoundFont() { return synth::FindSoundFont(synth::kSystemSoundFontFolder); }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper
// function the test itself would carry on with an empty path.
#define SKIP_WITHOUT_SYSTEM_SOUNDFONT(path) \
  if ((path).empty()) GTEST_SKIP() << "no General MIDI soundfont in " << synth::kSystemSoundFontFolder

TEST(DrumKitSoundFontTest, EveryDrumSoundsExactlyAsFromTheWholeSoundFont) {
  const std::string soundFont = SystemSoundFont();
  SKIP_WITHOUT_SYSTEM_SOUNDFONT(soundFont);
  const auto drumKit = Synthesizer::Create(soundFont, kRate);
  // Both synthesizers live through the whole loop and get the same notes in the same order. What
  // still rings from one note when the next starts is therefore alike in both, and playing an
  // extra note on one of them would upset the comparisons after it.
  WholeSoundFontSynth whole(soundFont);
  ASSERT_TRUE(drumKit);
  ASSERT_TRUE(whole.Loaded());
  // The General MIDI percussion notes with those of the GS kits around them.
  for (BYTE note = 27; note <= 87; ++note) {
    const std::vector<float> expected = Play(whole, kPercussion, note);
    // Two silent sounds would match perfectly, so the reference has to be heard before the match
    // means anything.
    EXPECT_GT(Peak(expected), 0.01f) << "note " << int{note} << " is silent even from the whole soundfont";
    EXPECT_LE(LargestDifference(Play(*drumKit, kPercussion, note), expected), 1e-6f) << "note " << int{note};
  }
}

TEST(DrumKitSoundFontTest, NothingSoundsAgainOnceADrumHasFaded) {
  const std::string soundFont = SystemSoundFont();
  SKIP_WITHOUT_SYSTEM_SOUNDFONT(soundFont);
  const auto synthesizer = Synthesizer::Create(soundFont, kRate);
  ASSERT_TRUE(synthesizer);
  constexpr std::size_t kFadedRun = 2 * kRate / 50;  // 20 ms of interleaved samples
  for (BYTE note : {27, 29, 30, 33, 37, 38, 42, 44, 60, 62, 69, 76, 77, 78, 87}) {
    const std::vector<float> sound = Play(*synthesizer, kPercussion, note);
    const float peak = Peak(sound);
    ASSERT_GT(peak, 0.01f) << "note " << int{note};
    // Faded: below 1 % of the peak for 20 ms on end, after the peak.
    const std::size_t peakAt = static_cast<std::size_t>(
        std::max_element(sound.begin(), sound.end(),
                         [](float a, float b) { return std::abs(a) < std::abs(b); }) -
        sound.begin());
    std::size_t faded = 0;
    // `quiet` counts samples in a row below the limit and drops to 0 at the first louder one.
    // After 1920 of them `faded` becomes the index just past the run, which ends the loop. That
    // index is at least 1920, so 0 is free to mean that no fade was found.
    for (std::size_t i = peakAt, quiet = 0; i < sound.size() && faded == 0; ++i) {
      quiet = std::abs(sound[i]) < 0.01f * peak ? quiet + 1 : 0;
      if (quiet == kFadedRun) faded = i + 1;
    }
    ASSERT_NE(faded, 0u) << "note " << int{note} << " does not fade within 1.5 s";
    // The limit here is 10 % of the peak against 1 % for fading, which leaves room for a faint
    // tail but not for a second stroke. For the message the sample index is halved to frames and
    // then turned into milliseconds: 48000 gives 24000 frames, or 500 ms.
    EXPECT_LT(Peak(sound, faded), 0.1f * peak)
        << "note " << int{note} << " sounds again after fading at " << faded / 2 * 1000 / kRate << " ms";
  }
}

// ---- A small soundfont of our own ----

using riff_writer::Chunk;
using riff_writer::List;
using riff_writer::Put16;
using riff_writer::Put32;
using riff_writer::PutText;

struct FixtureSample {
  // `link` is the index of the other half of a stereo pair among the fixture's samples. The types
  // used beside mono are 4 for a left half and 2 for a right half.
  const char* name;
  std::vector<std::int16_t> points;
  std::uint32_t loopStart = 0, loopEnd = 0;  // from its first point
  std::uint16_t type = 1;                    // mono
  std::uint16_t link = 0;
};
struct FixtureInstrument {
  const char* name;
  std::vector<std::uint16_t> samples;  // one zone each, over its keys
  BYTE lowKey, highKey;
  bool loops = false;
};
struct FixturePreset {
  const char* name;
  // The bank comes first here, but Write puts the program first, as the file format does.
  std::uint16_t bank, program;
  std::vector<std::uint16_t> instruments;  // one zone each
};

// The low byte of a point's 24 bits, different from point to point.
std::uint8_t LowByte(std::size_t point) { return static_cast<std::uint8_t>(point * 37 + 11); }

// Samples back to back without the zero points the format asks for, as in many soundfonts,
// with 24-bit points.
struct Fixture {
  std::vector<FixturePreset> presets;
  std::vector<FixtureInstrument> instruments;
  std::vector<FixtureSample> samples;

  Bytes Write() const {
    // The tables refer to each other by index: presets to zones in pbag, those to generators in
    // pgen, which name instruments, and likewise through ibag and igen to samples. A record stores
    // just where its range starts, and the next record's start ends it, so each table needs a
    // closing record. Here Piano, Standard and Room start at zones 0, 1 and 3, and the closing
    // preset at 4.
    Bytes phdr, pbag, pgen, inst, ibag, igen, shdr, smpl, sm24;
    for (const FixturePreset& preset : presets) {
      PutText(phdr, preset.name, 20);
      Put16(phdr, preset.program);
      Put16(phdr, preset.bank);
      Put16(phdr, static_cast<std::uint32_t>(pbag.size() / 4));
      phdr.resize(phdr.size() + 12);
      for (std::uint16_t instrument : preset.instruments) {
        Put16(pbag, static_cast<std::uint32_t>(pgen.size() / 4));
        Put16(pbag, 0);
        // Generator 41 names the instrument. The format wants it last in its zone, just as it
        // wants the key range first and the sample, generator 53, last in an instrument's zone.
        Put16(pgen, 41);
        Put16(pgen, instrument);
      }
    }
    // The name field takes 20 bytes and the other 4 are the program and bank, left at 0. With the
    // zone index and 12 more zeros the record reaches its 38 bytes.
    PutText(phdr, "EOP", 24);
    Put16(phdr, static_cast<std::uint32_t>(pbag.size() / 4));
    phdr.resize(phdr.size() + 12);
    Put16(pbag, static_cast<std::uint32_t>(pgen.size() / 4));
    Put16(pbag, 0);
    pgen.resize(pgen.size() + 4);
    std::uint32_t zones = 0;
    for (const FixtureInstrument& instrument : instruments) {
      PutText(inst, instrument.name, 20);
      Put16(inst, zones);
      for (std::uint16_t sample : instrument.samples) {
        Put16(ibag, static_cast<std::uint32_t>(igen.size() / 4));
        Put16(ibag, 0);
        Put16(igen, 43);  // key range
        // The lowest key sits in the low byte and the highest in the high byte: keys 35 to 36 give
        // 0x2423.
        Put16(igen, instrument.lowKey | instrument.highKey << 8);
        if (instrument.loops) {
          Put16(igen, 54);  // sample modes: loop
          Put16(igen, 1);
        }
        Put16(igen, 53);
        Put16(igen, sample);
        ++zones;
      }
    }
    PutText(inst, "EOI", 20);
    Put16(inst, zones);
    Put16(ibag, static_cast<std::uint32_t>(igen.size() / 4));
    Put16(ibag, 0);
    igen.resize(igen.size() + 4);
    for (const FixtureSample& sample : samples) {
      // Taken before the points are added, so it is the sample's first point within all of smpl.
      // The piano starts at 0, the kick at 3000 and the left crash at 5900, whose loop from 1000
      // to 3000 is then stored as 6900 to 8900.
      const auto start = static_cast<std::uint32_t>(smpl.size() / 2);
      for (std::int16_t point : sample.points) {
        Put16(smpl, static_cast<std::uint16_t>(point));
        // The value depends on the point's place in the whole sample data, so a low byte copied
        // from the wrong place shows up.
        sm24.push_back(LowByte(sm24.size()));
      }
      PutText(shdr, sample.name, 20);
      Put32(shdr, start);
      Put32(shdr, start + static_cast<std::uint32_t>(sample.points.size()));
      Put32(shdr, start + sample.loopStart);
      Put32(shdr, start + sample.loopEnd);
      Put32(shdr, kRate);
      shdr.push_back(60);  // original pitch
      shdr.push_back(0);   // pitch correction
      Put16(shdr, sample.link);
      Put16(shdr, sample.type);
    }
    PutText(shdr, "EOS", 46);
    if (sm24.size() % 2) sm24.push_back(0);
    Bytes version;
    Put16(version, 2);
    Put16(version, 4);
    const Bytes info =
        List("INFO", {Chunk("ifil", version), Chunk("isng", Bytes{'E', 'M', 'U', '8', '0', '0', '0', 0}),
                      Chunk("INAM", Bytes{'S', 'm', 'a', 'l', 'l', 0})});
    const Bytes samplesList = List("sdta", {Chunk("smpl", smpl), Chunk("sm24", sm24)});
    // The ten zero bytes in pmod and imod are one closing record each, for lists without
    // modulators.
    const Bytes hydra = List("pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pmod", Bytes(10)),
                                      Chunk("pgen", pgen), Chunk("inst", inst), Chunk("ibag", ibag),
                                      Chunk("imod", Bytes(10)), Chunk("igen", igen), Chunk("shdr", shdr)});
    Bytes body;
    PutText(body, "sfbk", 4);
    for (const Bytes* part : {&info, &samplesList, &hydra})
      body.insert(body.end(), part->begin(), part->end());
    return Chunk("RIFF", body);
  }
};

// A decaying tone of `length` points.
std::vector<std::int16_t> Tone(std::size_t length, double cyclesPerPoint) {
  // The amplitude starts at 20000, within the 16-bit range, and falls evenly to almost nothing at
  // the last point.
  std::vector<std::int16_t> points(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(length);
    points[i] = static_cast<std::int16_t>(
        20000 * fade * std::sin(2 * std::numbers::pi * cyclesPerPoint * static_cast<double>(i)));
  }
  return points;
}

// A piano on bank 0 and two drum kits on bank 128. In the standard kit a kick sounds when
// struck, and a crash loops while held, the left half of a stereo pair; the kick is marked as
// the left half of a pair but links to the piano, which is none, as some soundfonts leave every
// link at 0. The room kit has a tom of its own. One sample lies unused among them.
Fixture SmallSoundFont() {
  // Numbers in braces are indices into the next list: the crash is instrument 2 and plays sample
  // 3, whose partner is sample 4. The damage cases below count records in this order, so inserting
  // a preset, an instrument, a zone or a sample shifts what they hit.
  return {{{"Piano", 0, 0, {0}}, {"Standard", 128, 0, {1, 2}}, {"Room", 128, 8, {3}}},
          {{"Piano", {0}, 0, 127}, {"Kick", {1}, 35, 36}, {"Crash", {3}, 49, 49, true}, {"Tom", {5}, 41, 50}},
          {{"piano", Tone(3000, 0.01)},
           {"kick", Tone(2400, 0.003), 0, 0, 4, 0},
           {"unused", Tone(500, 0.05)},
           {"crash left", Tone(4000, 0.07), 1000, 3000, 4, 4},
           {"crash right", Tone(4000, 0.06), 1000, 3000, 2, 3},
           {"tom", Tone(3000, 0.004)}}};
}
// Key 45 lies in the room kit's tom range of 41 to 50 but in no zone of the standard kit, which
// covers 35, 36 and 49. A sound from it therefore tells the two kits apart.
constexpr BYTE kKick = 36, kCrash = 49, kTom = 45;

// Where the data of a chunk lies: the path names chunks within chunks, a LIST by its type.
struct Place {
  std::size_t offset = 0, size = 0;
};
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
  // The top byte is widened before its shift, since a byte promotes to int and a shift by 24 could
  // reach the sign bit.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t Get16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void Set16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void Set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  Set16(bytes, at, value & 0xFFFF);
  Set16(bytes, at + 2, value >> 16);
}
Place Find(const Bytes& file, std::initializer_list<const char*> path) {
  // The search starts after "RIFF", the size and "sfbk", and each name found narrows the range to
  // that chunk's data. A missing name is recorded as a failure and leaves the range as it was, so
  // the result is then the enclosing chunk. Sizes are taken as they stand, so the file has to be
  // well formed.
  std::size_t begin = 12, end = 8 + Get32(file, 4);
  for (const char* id : path) {
    bool found = false;
    for (std::size_t at = begin; !found && at + 8 <= end;) {
      const std::size_t size = Get32(file, at + 4);
      if (std::memcmp(&file[at], "LIST", 4) == 0 && std::memcmp(&file[at + 8], id, 4) == 0) {
        begin = at + 12, end = at + 8 + size, found = true;
      } else if (std::memcmp(&file[at], id, 4) == 0) {
        begin = at + 8, end = at + 8 + size, found = true;
      }
      at += 8 + size + size % 2;
    }
    if (!found) ADD_FAILURE() << "no chunk " << id;
  }
  return {begin, end - begin};
}

std::vector<std::string> Names(const Bytes& file, const char* list, std::size_t recordSize) {
  const Place place = Find(file, {"pdta", list});
  std::vector<std::string> names;
  for (std::size_t at = place.offset; at < place.offset + place.size; at += recordSize) {
    // A name may fill all 20 bytes with no zero after it, hence the bounded length. The closing
    // record is listed too, which is why the expected names end in EOP, EOI or EOS.
    names.emplace_back(reinterpret_cast<const char*>(&file[at]),
                       strnlen(reinterpret_cast<const char*>(&file[at]), 20));
  }
  return names;
}

struct SampleHeader {
  // Positions are counted in points from the start of smpl, not from the sample's own first point.
  std::uint32_t start, end, loopStart, loopEnd;
  std::uint16_t link;
};
SampleHeader SampleAt(const Bytes& file, std::size_t index) {
  const std::size_t at = Find(file, {"pdta", "shdr"}).offset + 46 * index;
  return {Get32(file, at + 20), Get32(file, at + 24), Get32(file, at + 28), Get32(file, at + 32),
          Get16(file, at + 42)};
}

TEST(DrumKitSoundFontTest, KeepsTheStandardKitWithWhatItPlaysEachSampleFollowedBySilence) {
  const Bytes original = SmallSoundFont().Write();
  const Bytes drumKit = synth::MakeDrumKitSoundFont(original);
  ASSERT_FALSE(drumKit.empty());
  EXPECT_EQ(Names(drumKit, "phdr", 38), (std::vector<std::string>{"Standard", "EOP"}));
  EXPECT_EQ(Names(drumKit, "inst", 22), (std::vector<std::string>{"Kick", "Crash", "EOI"}));
  // The crash's right half comes along with its left: each names the other by its new number.
  // The kick's link to the piano is no link.
  const std::vector<std::string> kept = {"kick", "crash left", "crash right"};
  ASSERT_EQ(Names(drumKit, "shdr", 46),
            (std::vector<std::string>{"kick", "crash left", "crash right", "EOS"}));
  EXPECT_EQ(SampleAt(drumKit, 0).link, 0);
  EXPECT_EQ(SampleAt(drumKit, 1).link, 2);
  EXPECT_EQ(SampleAt(drumKit, 2).link, 1);

  const Place points = Find(drumKit, {"sdta", "smpl"}), lowBytes = Find(drumKit, {"sdta", "sm24"});
  const Place originalPoints = Find(original, {"sdta", "smpl"});
  // There is one low byte per 16-bit point, and an odd count is rounded up to an even one.
  EXPECT_EQ(lowBytes.size, points.size / 2 + points.size / 2 % 2);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(kept[i]);
    const SampleHeader sample = SampleAt(drumKit, i);
    // Samples 0, 1 and 2 of the kit come from 1, 3 and 4 of the original, as the piano and the
    // unused sample before them are gone. Their positions move with that, so loops are compared
    // relative to each sample's start.
    const SampleHeader from = SampleAt(original, i == 0 ? 1 : i + 2);
    ASSERT_EQ(sample.end - sample.start, from.end - from.start);
    EXPECT_EQ(sample.loopStart - sample.start, from.loopStart - from.start);
    EXPECT_EQ(sample.loopEnd - sample.start, from.loopEnd - from.start);
    // Stops the test before the loops below would read beyond the sample data: the 46 zero points
    // the format asks for after a sample must lie within the chunk as well.
    ASSERT_LE(2 * (sample.end + 46), points.size);
    for (std::uint32_t point = 0; point < sample.end - sample.start; ++point) {
      ASSERT_EQ(Get16(drumKit, points.offset + 2 * (sample.start + point)),
                Get16(original, originalPoints.offset + 2 * (from.start + point)))
          << "point " << point;
      ASSERT_EQ(drumKit[lowBytes.offset + sample.start + point], LowByte(from.start + point))
          << "point " << point;
    }
    for (std::uint32_t point = sample.end; point < sample.end + 46; ++point) {
      ASSERT_EQ(Get16(drumKit, points.offset + 2 * point), 0)
          << "point " << point - sample.end << " after the end";
      ASSERT_EQ(drumKit[lowBytes.offset + point], 0) << "point " << point - sample.end << " after the end";
    }
  }
}

TEST(DrumKitSoundFontTest, TheSynthesizerPlaysTheStandardKitAloneAndAsTheWholeFileDoes) {
  TempFolder folder;
  const std::string path = folder.Path("small.sf2");
  const Bytes original = SmallSoundFont().Write();
  // The stream is a temporary, destroyed at the end of this statement, so the file is written out
  // and closed before anything reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
  EXPECT_EQ(synth::ReadDrumKitSoundFont(path), synth::MakeDrumKitSoundFont(original));

  const auto drumKit = Synthesizer::Create(path, kRate);
  WholeSoundFontSynth whole(path);
  ASSERT_TRUE(drumKit);
  ASSERT_TRUE(whole.Loaded());
  for (BYTE note : {kKick, kCrash}) {
    const std::vector<float> expected = Play(whole, kPercussion, note);
    EXPECT_GT(Peak(expected), 0.1f) << "note " << int{note};
    EXPECT_LE(LargestDifference(Play(*drumKit, kPercussion, note), expected), 1e-6f) << "note " << int{note};
  }
  // The kit that was left out gives way to the standard kit, as it would in a soundfont without it.
  whole.Apply(Message(0xC0 | kPercussion, 8));
  // Hearing the tom here shows that the program change does select the room kit where there is
  // one, which gives the silence expected from the drum kit its meaning.
  EXPECT_GT(Peak(Play(whole, kPercussion, kTom)), 0.1f);
  drumKit->Apply(Message(0xC0 | kPercussion, 8));
  EXPECT_GT(Peak(Play(*drumKit, kPercussion, kCrash)), 0.1f);
  // The comparison with zero is exact, so the crash played just before must have died away
  // completely within its own 1.5 s.
  EXPECT_EQ(Peak(Play(*drumKit, kPercussion, kTom)), 0.0f) << "the room kit was loaded too";
  EXPECT_GT(Peak(Play(whole, kMelodic, 60)), 0.1f);
  EXPECT_EQ(Peak(Play(*drumKit, kMelodic, 60)), 0.0f) << "the piano was loaded too";
}

TEST(DrumKitSoundFontTest, ASoundFontWithoutAStandardKitIsLoadedWhole) {
  Fixture pianoOnly = SmallSoundFont();
  // Keeps the piano preset alone. The drum instruments and samples stay in the file, so it is the
  // missing preset on bank 128 that decides.
  pianoOnly.presets.resize(1);
  const Bytes original = pianoOnly.Write();
  EXPECT_TRUE(synth::MakeDrumKitSoundFont(original).empty());

  TempFolder folder;
  const std::string path = folder.Path("piano.sf2");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
  const auto synthesizer = Synthesizer::Create(path, kRate);
  ASSERT_TRUE(synthesizer);
  EXPECT_GT(Peak(Play(*synthesizer, kMelodic, 60)), 0.1f);
}

TEST(DrumKitSoundFontTest, ADamagedFileGivesNothing) {
  const Bytes good = SmallSoundFont().Write();
  // Without this check each damaged copy could give nothing for a reason that has nothing to do
  // with its damage.
  ASSERT_FALSE(synth::MakeDrumKitSoundFont(good).empty());
  // Gives the place of a record in the undamaged file. The same place holds in the copy, because
  // the cases that use it overwrite bytes without moving any.
  auto record = [&good](const char* list, std::size_t index, std::size_t size) {
    return Find(good, {"pdta", list}).offset + index * size;
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // The last index of a range is damaged through the record after it. Preset 2 is the room kit,
  // whose first zone ends the standard kit's range, and preset zone 3 is the room kit's, whose
  // first generator ends the crash zone's. Instrument generator 3 is the kick's sample, after two
  // for the piano and the kick's own key range.
  const Case cases[] = {
      {"empty", [](Bytes& bytes) { bytes.clear(); }},
      {"a header cut short", [](Bytes& bytes) { bytes.resize(10); }},
      {"the file cut in half", [](Bytes& bytes) { bytes.resize(bytes.size() / 2); }},
      {"a chunk past the end of its list",
       [&](Bytes& bytes) {
         // The four bytes before a chunk's data are its size. The list really holds 7 records of
         // 46 bytes, or 322, and being the last chunk in pdta it cannot reach 1000.
         Set32(bytes, Find(good, {"pdta", "shdr"}).offset - 4, 1000);
       }},
      {"no hydra", [&](Bytes& bytes) { std::memcpy(&bytes[Find(good, {"pdta"}).offset - 4], "xdta", 4); }},
      {"a version 1 file",
       [&](Bytes& bytes) {
         // The major version is the first of the two numbers in ifil, so version 2.4 turns into
         // 1.4.
         Set16(bytes, Find(good, {"INFO", "ifil"}).offset, 1);
       }},
      {"the kick's zone naming a sample that is not there",
       [&](Bytes& bytes) { Set16(bytes, record("igen", 3, 4) + 2, 200); }},
      {"the standard kit naming an instrument that is not there",
       [&](Bytes& bytes) { Set16(bytes, record("pgen", 1, 4) + 2, 200); }},
      {"the standard kit's zones past the end of their list",
       [&](Bytes& bytes) { Set16(bytes, record("phdr", 2, 38) + 24, 90); }},
      {"the crash zone's generators past the end of their list",
       [&](Bytes& bytes) { Set16(bytes, record("pbag", 3, 4), 90); }},
      {"the crash's stereo partner not there",
       [&](Bytes& bytes) { Set16(bytes, record("shdr", 3, 46) + 42, 300); }},
      {"the kick's points past the sample data",
       [&](Bytes& bytes) {
         // The fixture has 16900 points in all, so the kick's end becomes 16901, a single point
         // too far.
         Set32(bytes, record("shdr", 1, 46) + 24, Find(good, {"sdta", "smpl"}).size / 2 + 1);
       }},
  };
  for (const Case& c : cases) {
    Bytes damaged = good;
    c.damage(damaged);
    // A copy of exactly its size, so that a read past its end is one past an allocation.
    const Bytes exact(damaged.begin(), damaged.end());
    EXPECT_TRUE(synth::MakeDrumKitSoundFont(exact).empty()) << c.name;
  }
  EXPECT_TRUE(synth::ReadDrumKitSoundFont("/nonexistent/drums.sf2").empty());
}

}  // namespace
