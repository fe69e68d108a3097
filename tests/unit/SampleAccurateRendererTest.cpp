// Rendering the synthesizer with each message at its own frame, offline: no audio device.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "AudioRecording.h"
#include "backends/synth/SampleAccurateRenderer.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"

namespace {

using pendulix_tools::Recording;
using synth::SampleAccurateRenderer;
using synth::ScheduledMessage;
using synth::Synthesizer;

constexpr int kRate = 48000;
constexpr BYTE kMajorTick = 37;
constexpr BYTE kMinorTick = 33;
constexpr std::int64_t kStaleFrames = kRate / 10;

backends::ShortMessage NoteOn(BYTE note) { return {{0x99, note, 127}, 3}; }
backends::ShortMessage NoteOff(BYTE note) { return {{0x89, note, 0}, 3}; }

class Messages final : public synth::MessageSource {
 public:
  void Add(std::int64_t frame, backends::ShortMessage message) { queue_.push_back({frame, message}); }
  const ScheduledMessage* Next() override { return queue_.empty() ? nullptr : &queue_.front(); }
  void Consume() override { queue_.pop_front(); }

 private:
  std::deque<ScheduledMessage> queue_;
};

class SampleAccurateRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    synthesizer = Synthesizer::Create(synth::FindSoundFont(synth::kSystemSoundFontFolder), kRate);
    ASSERT_TRUE(synthesizer) << "no General MIDI soundfont in " << synth::kSystemSoundFontFolder;
    // FluidSynth's very first voice starts a little softer than every later one; the stream
    // under test comes after it.
    std::vector<float> block(2 * static_cast<std::size_t>(synthesizer->BlockFrames()));
    synthesizer->Apply(NoteOn(kMajorTick));
    while (!synthesizer->IsSilent()) synthesizer->RenderBlock(block.data());
    renderer = std::make_unique<SampleAccurateRenderer>(*synthesizer, kStaleFrames);
  }

  // Renders `frames` more frames of the stream in buffers of the given sizes, in turn.
  void Render(Messages& messages, std::size_t frames, std::vector<int> bufferSizes = {480}) {
    for (std::size_t i = 0; frames > 0; ++i) {
      const int size = static_cast<int>(std::min<std::size_t>(frames, bufferSizes[i % bufferSizes.size()]));
      const std::size_t at = recording.samples.size();
      recording.samples.resize(at + 2 * static_cast<std::size_t>(size));
      renderer->Render(recording.samples.data() + at, size, messages);
      frames -= size;
    }
  }

  std::vector<pendulix_tools::Sound> Sounds() const {
    return pendulix_tools::FindSounds(recording, 0, kRate / 20);
  }

  std::unique_ptr<Synthesizer> synthesizer;
  std::unique_ptr<SampleAccurateRenderer> renderer;
  Recording recording;
};

// A beat as the beat thread sends it: the note, and its note-off 130 ms later.
void AddBeat(Messages& messages, std::int64_t frame, BYTE note) {
  messages.Add(frame, NoteOn(note));
  messages.Add(frame + kRate * 130 / 1000, NoteOff(note));
}

TEST_F(SampleAccurateRendererTest, NotesStartAtTheirOwnFramesWhateverTheBuffers) {
  // Frames on and off FluidSynth's 64-frame grid, in buffers of awkward sizes.
  const std::vector<std::pair<std::int64_t, BYTE>> beats = {
      {1000, kMajorTick}, {20017, kMinorTick}, {40063, kMinorTick}, {60001, kMajorTick},
      {80032, kMinorTick}, {99999, kMajorTick}};
  Messages messages;
  for (const auto& [frame, note] : beats) AddBeat(messages, frame, note);
  Render(messages, 120000, {480, 37, 1000, 64, 4999});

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

  // The buffers' sizes change nothing at all.
  const Recording inAwkwardBuffers = recording;
  SetUp();
  recording = {};
  Messages again;
  for (const auto& [frame, note] : beats) AddBeat(again, frame, note);
  Render(again, 120000, {512});
  EXPECT_TRUE(recording.samples == inAwkwardBuffers.samples);
}

TEST_F(SampleAccurateRendererTest, ClicksAreClearlyAudibleUnclippedAndTellApart) {
  Messages messages;
  AddBeat(messages, 1000, kMajorTick);
  AddBeat(messages, 25000, kMinorTick);
  AddBeat(messages, 49000, kMajorTick);
  AddBeat(messages, 73000, kMinorTick);
  Render(messages, 96000);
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

TEST_F(SampleAccurateRendererTest, ALateMessageSoundsAtTheFirstFreeFrameAndIsCounted) {
  Messages messages;
  Render(messages, 2000);
  AddBeat(messages, 500, kMajorTick);  // its audio has gone out already
  Render(messages, 20000);
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 1u);
  // Silence went out up to frame 2000; the note starts there, with its lead.
  EXPECT_GE(sounds[0].onset, 2000u);
  EXPECT_LT(sounds[0].onset, 2000u + 32);
  EXPECT_EQ(renderer->LateMessages(), 1u);
}

// Audio held up for a while: of the beats that waited, none is played late in a burst. A note
// a little late still sounds; one late by more than the stale limit is dropped, and the
// note-offs of both still apply, so nothing is left sounding.
TEST_F(SampleAccurateRendererTest, ANoteOnTooLateToBeTheBeatIsDroppedAndItsNoteOffStillApplies) {
  Messages messages;
  Render(messages, 20000);
  messages.Add(20000 - kStaleFrames - 1000, NoteOn(kMajorTick));
  messages.Add(20000 - kStaleFrames / 2, NoteOn(kMinorTick));
  messages.Add(20000 - 100, NoteOff(kMajorTick));
  messages.Add(20000 - 50, NoteOff(kMinorTick));
  Render(messages, 48000);
  EXPECT_TRUE(synthesizer->IsSilent()) << "a note was left sounding";
  EXPECT_EQ(renderer->LateMessages(), 4u);
  EXPECT_EQ(renderer->DroppedMessages(), 1u);
  // A minor tick on time, to compare with the one that sounded.
  AddBeat(messages, 70000, kMinorTick);
  Render(messages, 30000);
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_LT(sounds[0].onset, 20000u + 64);
  EXPECT_GT(pendulix_tools::Likeness(recording, sounds[0].onset, sounds[1].onset, kRate / 50), 0.99)
      << "what sounded late is not the minor tick";
}

TEST_F(SampleAccurateRendererTest, WhileANoteRingsTheNextStartsAtTheNearestBlockBoundary) {
  constexpr BYTE kCrashCymbal = 49;  // rings for seconds
  // The cymbal finds the synthesizer silent and starts exactly at frame 1000, so FluidSynth's
  // blocks begin at 1000 + 64k from then on: 9960 and 10024 are boundaries.
  auto render = [&](std::int64_t clickFrame, std::vector<int> bufferSizes = {480}) {
    SetUp();
    recording = {};
    Messages messages;
    messages.Add(1000, NoteOn(kCrashCymbal));
    if (clickFrame >= 0) messages.Add(clickFrame, NoteOn(kMinorTick));
    Render(messages, 30000, bufferSizes);
    return recording.samples;
  };
  const auto cymbalAlone = render(-1);
  const auto onBoundary = render(9960);
  EXPECT_NE(onBoundary, cymbalAlone);
  EXPECT_EQ(render(9970), onBoundary);   // 10 frames past a boundary: moved back to it
  EXPECT_EQ(render(9990), onBoundary);   // 30 past
  EXPECT_EQ(render(10000), render(10024));  // 40 past: on to the next one
  // Also when the buffer ends inside the block before that boundary: the message is not
  // left for the next buffer, nor counted late there.
  EXPECT_EQ(render(10000, {10000}), render(10024));
  render(10000, {10000});
  EXPECT_EQ(renderer->LateMessages(), 0u);
}

}  // namespace
