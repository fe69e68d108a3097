// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering the synthesizer with each message at its own frame, offline: no audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AudioRecording.h"
#include "backends/synth/PhraseRenderer.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "os/Midi.h"

namespace {

using pendulix_tools::Recording;
using synth::PhraseRenderer;
using synth::Synthesizer;

constexpr int kRate = 48000;
constexpr BYTE kMajorTick = 37;
constexpr BYTE kMinorTick = 33;
constexpr BYTE kCrashCymbal = 49;  // rings for seconds
constexpr std::int64_t kLongestReplay = 2 * kRate;
constexpr std::int64_t kNoteOffDelay = kRate * 130 / 1000;

backends::ShortMessage NoteOn(BYTE note) { return {{0x99, note, 127}, 3}; }
backends::ShortMessage NoteOff(BYTE note) { return {{0x89, note, 0}, 3}; }
backends::ShortMessage Volume(BYTE volume) { return {{0xB9, 7, volume}, 3}; }

struct Placed {
  std::int64_t frame;
  backends::ShortMessage message;
};

// A beat as the beat thread sends it: the note, and its note-off 130 ms later.
std::vector<Placed> Beat(std::int64_t frame, BYTE note) {
  return {{frame, NoteOn(note)}, {frame + kNoteOffDelay, NoteOff(note)}};
}

class PhraseRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }

  void Fresh() {
    synthesizer = Synthesizer::Create(synth::FindSoundFont(synth::kSystemSoundFontFolder), kRate);
    ASSERT_TRUE(synthesizer) << "no General MIDI soundfont in " << synth::kSystemSoundFontFolder;
    // FluidSynth's very first voice starts a little softer than every later one; the stream
    // under test comes after it.
    std::vector<float> block(2 * static_cast<std::size_t>(synthesizer->BlockFrames()));
    synthesizer->Apply(NoteOn(kMajorTick));
    while (!synthesizer->IsSilent()) synthesizer->RenderBlock(block.data());
    renderer = std::make_unique<PhraseRenderer>(*synthesizer, kLongestReplay);
    recording = {};
    recording.channels = 2;
    recording.sampleRate = kRate;
  }

  // Reads `frames` more frames of the stream in reads of the given sizes, in turn.
  void Read(std::size_t frames, std::vector<int> sizes = {480}) {
    for (std::size_t i = 0; frames > 0; ++i) {
      const int size = static_cast<int>(std::min<std::size_t>(frames, sizes[i % sizes.size()]));
      const std::size_t at = recording.samples.size();
      recording.samples.resize(at + 2 * static_cast<std::size_t>(size));
      renderer->Read(static_cast<std::int64_t>(at / 2), size, recording.samples.data() + at);
      frames -= size;
    }
  }

  // What the stream holds once the frames from `frame` up to where the change ends are read
  // again, as an output rewrites what it has written: the rest is left as it was read.
  void ReadAgainFrom(std::int64_t frame) { ReadAgain(frame, renderer->ChangeEnd()); }
  void ReadAgain(std::int64_t from, std::int64_t until) {
    until = std::min(static_cast<std::int64_t>(recording.samples.size() / 2), until);
    if (from >= until) return;
    renderer->Read(from, static_cast<int>(until - from), recording.samples.data() + 2 * from);
  }

  void PlaceAll(const std::vector<Placed>& placed) {
    for (const auto& p : placed) renderer->Place(p.frame, p.message);
  }

  // The stream with every message placed before any of it is read: the reference.
  std::vector<std::int16_t> InTime(const std::vector<Placed>& placed, std::size_t frames) {
    Fresh();
    PlaceAll(placed);
    Read(frames);
    return recording.samples;
  }

  std::vector<pendulix_tools::Sound> Sounds() const { return pendulix_tools::FindSounds(recording, 0, kRate / 20); }

  std::unique_ptr<Synthesizer> synthesizer;
  std::unique_ptr<PhraseRenderer> renderer;
  Recording recording;
};

TEST_F(PhraseRendererTest, NotesStartAtTheirOwnFramesWhateverTheReads) {
  // Frames on and off FluidSynth's 64-frame grid, read in pieces of awkward sizes.
  const std::vector<std::pair<std::int64_t, BYTE>> beats = {
      {1000, kMajorTick}, {20017, kMinorTick}, {40063, kMinorTick}, {60001, kMajorTick},
      {80032, kMinorTick}, {99999, kMajorTick}};
  for (const auto& [frame, note] : beats) PlaceAll(Beat(frame, note));
  Read(120000, {480, 37, 1000, 64, 4999});

  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), beats.size());
  // Each sample begins with a few near-silent frames of its own; that lead is the same every
  // time the same note sounds, and small.
  const std::int64_t majorLead = static_cast<std::int64_t>(sounds[0].onset) - beats[0].first;
  const std::int64_t minorLead = static_cast<std::int64_t>(sounds[1].onset) - beats[1].first;
  EXPECT_LT(majorLead, 32);
  EXPECT_LT(minorLead, 32);
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const std::int64_t lead = beats[i].second == kMajorTick ? majorLead : minorLead;
    EXPECT_EQ(static_cast<std::int64_t>(sounds[i].onset), beats[i].first + lead) << "beat " << i;
  }
  EXPECT_EQ(renderer->LateMessages(), 0u);

  // The reads' sizes change nothing at all.
  const auto inAwkwardPieces = recording.samples;
  std::vector<Placed> placed;
  for (const auto& [frame, note] : beats)
    for (const auto& p : Beat(frame, note)) placed.push_back(p);
  EXPECT_TRUE(InTime(placed, 120000) == inAwkwardPieces);
}

TEST_F(PhraseRendererTest, ClicksAreClearlyAudibleUnclippedAndTellApart) {
  for (const auto& [frame, note] : std::vector<std::pair<int, BYTE>>{
           {1000, kMajorTick}, {25000, kMinorTick}, {49000, kMajorTick}, {73000, kMinorTick}})
    PlaceAll(Beat(frame, note));
  Read(96000);
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 4u);
  for (const auto& sound : sounds) {
    EXPECT_GT(sound.peak, 32767 / 4) << "quieter than -12 dBFS at frame " << sound.onset;
    EXPECT_LT(sound.peak, 32767 * 9 / 10) << "within 1 dB of clipping at frame " << sound.onset;
  }
  constexpr std::size_t kCompared = kRate / 50;  // the first 20 ms
  EXPECT_GT(pendulix_tools::Likeness(recording, sounds[0].onset, sounds[2].onset, kCompared), 0.99);
  EXPECT_GT(pendulix_tools::Likeness(recording, sounds[1].onset, sounds[3].onset, kCompared), 0.99);
  EXPECT_LT(std::abs(pendulix_tools::Likeness(recording, sounds[0].onset, sounds[1].onset, kCompared)), 0.5);
}

// An output that keeps audio well ahead of what is heard has rendered past the frame of almost
// every message that arrives: the stream read again from the frame Place gives is exactly the
// stream rendered with the message in it from the start.
TEST_F(PhraseRendererTest, AMessageIntoAudioAlreadyRenderedGivesTheSameStreamAsOneInTime) {
  struct Case {
    const char* what;
    std::vector<Placed> before;  // placed, then the stream is read well past `late`
    std::vector<Placed> late;
    std::size_t read = 60000;  // 1.25 s: within the reach of a replay
  };
  const Case cases[] = {
      {"a beat into silence", Beat(1000, kMajorTick), {{30000, NoteOn(kMinorTick)}}},
      {"the accent's note-off while it still rings", {{1000, NoteOn(kMajorTick)}}, {{1000 + kNoteOffDelay, NoteOff(kMajorTick)}}},
      {"a beat while a cymbal rings", {{1000, NoteOn(kCrashCymbal)}}, {{20017, NoteOn(kMinorTick)}}},
      {"two beats, the second before the first", {}, {{40000, NoteOn(kMinorTick)}, {20000, NoteOn(kMajorTick)}}},
      // A silent bar, or a slow tempo: the replay reaches back to the accent, not to the
      // silence before it, which lies further back than a replay may.
      {"the accent's note-off while it rings, after 1.5 s of silence",
       {{1000, NoteOn(kMinorTick)}, {73000, NoteOn(kMajorTick)}},
       {{73000 + kNoteOffDelay, NoteOff(kMajorTick)}},
       73000 + 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Placed> all = c.before;
    all.insert(all.end(), c.late.begin(), c.late.end());
    const auto reference = InTime(all, c.read);

    Fresh();
    PlaceAll(c.before);
    Read(c.read);
    for (const auto& p : c.late) {
      const std::int64_t changed = renderer->Place(p.frame, p.message);
      ASSERT_NE(changed, PhraseRenderer::kUnchanged);
      EXPECT_LE(changed, p.frame);
      EXPECT_GT(renderer->ChangeEnd(), p.frame);
      ReadAgainFrom(changed);
    }
    EXPECT_TRUE(recording.samples == reference);
    EXPECT_EQ(renderer->LateMessages(), 0u);
  }
}

// A slow tempo, or a pause: seconds of silence since the last note, and the stream read well
// ahead. However long the silence, a beat lands in it at its frame.
TEST_F(PhraseRendererTest, ABeatAfterSecondsOfSilenceLandsAtItsFrame) {
  const std::int64_t beat = 10 * kRate;
  const auto reference = InTime({{1000, NoteOn(kMajorTick)}, {beat, NoteOn(kMinorTick)}}, beat + kRate / 2);
  Fresh();
  renderer->Place(1000, NoteOn(kMajorTick));
  for (std::int64_t read = 0; read < beat + kRate / 2; read += 12000) {
    Read(12000);
    renderer->Forget(std::min(read, beat) - kRate / 10);  // as an output forgets what it has played
  }
  const std::int64_t changed = renderer->Place(beat, NoteOn(kMinorTick));
  ASSERT_NE(changed, PhraseRenderer::kUnchanged);
  // Once the click has died away, the silence written after it stands: an output rewrites the
  // click alone.
  EXPECT_LT(renderer->ChangeEnd(), beat + kRate / 2);
  ReadAgainFrom(changed);
  EXPECT_TRUE(std::equal(recording.samples.begin() + 2 * (beat - 1000), recording.samples.end(),
                         reference.begin() + 2 * (beat - 1000)));
  EXPECT_EQ(renderer->LateMessages(), 0u);
}

TEST_F(PhraseRendererTest, ANoteOffOfANoteThatDoesNotSoundChangesNothing) {
  PlaceAll(Beat(1000, kMajorTick));
  Read(48000);
  const auto before = recording.samples;
  // The minor tick never sounded; the major tick's own note-off has already come.
  EXPECT_EQ(renderer->Place(20000, NoteOff(kMinorTick)), PhraseRenderer::kUnchanged);
  EXPECT_EQ(renderer->Place(30000, NoteOff(kMajorTick)), PhraseRenderer::kUnchanged);
  EXPECT_EQ(renderer->Replays(), 0u);
  ReadAgain(0, renderer->RenderedEnd());
  EXPECT_TRUE(recording.samples == before);
}

TEST_F(PhraseRendererTest, WhereAudioCannotBeRenderedAgainALateMessageComesAfterIt) {
  struct Case {
    const char* what;
    std::vector<Placed> before;
  };
  const Case cases[] = {
      // Rendered 3 s past the last silence: longer than a replay may reach back.
      {"a cymbal ringing for long", {{0, NoteOn(kCrashCymbal)}, {60000, NoteOn(kCrashCymbal)}}},
      // A controller would act on the notes before it, were it taken again.
      {"a controller among the notes", {{0, NoteOn(kCrashCymbal)}, {500, Volume(100)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    PlaceAll(c.before);
    Read(3 * kRate);
    ASSERT_TRUE(renderer->Sounding());
    const std::int64_t end = renderer->RenderedEnd();
    EXPECT_EQ(renderer->Place(2 * kRate, NoteOn(kMinorTick)), PhraseRenderer::kUnchanged);
    EXPECT_EQ(renderer->LateMessages(), 1u);
    EXPECT_EQ(renderer->Replays(), 0u);
    Read(kRate);
    const auto heard = recording.samples;
    std::vector<Placed> inTime = c.before;
    inTime.push_back({end, NoteOn(kMinorTick)});
    EXPECT_TRUE(InTime(inTime, 4 * kRate) == heard) << "the note sounds at the first frame not rendered";
  }
}

TEST_F(PhraseRendererTest, WhileANoteRingsTheNextStartsAtTheNearestBlockBoundary) {
  // The cymbal finds the synthesizer silent and starts exactly at frame 1000, so FluidSynth's
  // blocks begin at 1000 + 64k from then on: 9960 and 10024 are boundaries.
  auto render = [&](std::int64_t clickFrame) {
    std::vector<Placed> placed{{1000, NoteOn(kCrashCymbal)}};
    if (clickFrame >= 0) placed.push_back({clickFrame, NoteOn(kMinorTick)});
    return InTime(placed, 30000);
  };
  const auto cymbalAlone = render(-1);
  const auto onBoundary = render(9960);
  EXPECT_NE(onBoundary, cymbalAlone);
  EXPECT_EQ(render(9970), onBoundary);      // 10 frames past a boundary: moved back to it
  EXPECT_EQ(render(9990), onBoundary);      // 30 past
  EXPECT_EQ(render(10000), render(10024));  // 40 past: on to the next one
}

TEST_F(PhraseRendererTest, ForgottenAudioStillLetsALaterMessageInAndARestartBeginsAfresh) {
  PlaceAll(Beat(1000, kMajorTick));
  Read(20000);
  renderer->Forget(15000);
  // Rendered again from the silence after the accent, which lies before the frames forgotten.
  EXPECT_NE(renderer->Place(16000, NoteOn(kMinorTick)), PhraseRenderer::kUnchanged);
  ReadAgainFrom(16000);
  EXPECT_EQ(Sounds().size(), 2u);

  renderer->Place(30000, NoteOn(kCrashCymbal));
  Read(20000);
  renderer->Restart();
  EXPECT_FALSE(renderer->Sounding()) << "a new stream starts silent";
  std::vector<std::int16_t> fresh(2 * 1000);
  renderer->Read(0, 1000, fresh.data());
  EXPECT_EQ(fresh, std::vector<std::int16_t>(2 * 1000, 0));
}

}  // namespace
