// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer behind MIDI_MAPPER, through the MIDI output layer, recorded by SDL's
// disk audio driver on the real clock.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "DiskAudioRecorder.h"
#include "backends/synth/testing/SynthTesting.h"
#include "os/Identity.h"
#include "os/Clock.h"
#include "os/Midi.h"

namespace {

using namespace std::chrono_literals;
using pendulix_tests::DiskAudioRecorder;
using SteadyClock = std::chrono::steady_clock;

constexpr DWORD NoteOn(BYTE note) { return 0x7F0099u | note << 8; }
constexpr DWORD NoteOff(BYTE note) { return 0x000089u | note << 8; }

// Room for a busy machine, which runs the recorder's callbacks late now and then.
constexpr double kMachineSlackMs = 20;

double Milliseconds(SteadyClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

class BuiltInSynthTest : public ::testing::Test {
 protected:
  void TearDown() override {
    synth::SetSoundFontFolder("");
    std::filesystem::remove(recordingPath);
  }

  std::string recordingPath = ::testing::TempDir() + "synth-" + std::to_string(getpid()) + ".raw";
};

TEST_F(BuiltInSynthTest, EachNoteSoundsWhereItWasSentAndTheTwoTicksTellApart) {
  DiskAudioRecorder recorder(recordingPath);
  HMIDIOUT synth;
  ASSERT_EQ(midiOutOpen(&synth, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);

  // Uneven on purpose: the sounds must follow the sends, not a grid of their own.
  const std::vector<std::pair<int, BYTE>> beats = {
      {300, 37}, {730, 33}, {1015, 33}, {1520, 37}, {1790, 33}};
  // A send is stamped inside the call: it happened between these two moments.
  std::vector<std::pair<SteadyClock::time_point, SteadyClock::time_point>> sent;
  const auto start = SteadyClock::now();
  for (const auto& [at, note] : beats) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
    const auto before = SteadyClock::now();
    EXPECT_EQ(midiOutShortMsg(synth, NoteOn(note)), MMSYSERR_NOERROR);
    sent.emplace_back(before, SteadyClock::now());
    std::this_thread::sleep_for(130ms);
    EXPECT_EQ(midiOutShortMsg(synth, NoteOff(note)), MMSYSERR_NOERROR);
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);

  const auto recording = recorder.Read();
  const auto sounds = pendulix_tools::FindSounds(recording, 0, recording.sampleRate / 20);
  ASSERT_EQ(sounds.size(), beats.size()) << [&] {
    std::string heard = "sounds at";
    for (const auto& sound : sounds) heard += " " + std::to_string(Milliseconds(recorder.MomentOf(sound.onset) - start));
    heard += " ms; sent at";
    for (const auto& moment : sent) heard += " " + std::to_string(Milliseconds(moment.first - start));
    return heard + " ms";
  }();
  // Each sound follows its send by the synthesizer's latency, give or take how late a busy
  // machine runs the disk driver's callbacks, whose moments the recording is timed by. How
  // closely it keeps to the latency is the synthesizer benchmark's to measure.
  const double latency = synth::MessageLatency() * 1000;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const auto sounded = recorder.MomentOf(sounds[i].onset);
    EXPECT_GT(Milliseconds(sounded - sent[i].second), latency - kMachineSlackMs) << "beat " << i;
    EXPECT_LT(Milliseconds(sounded - sent[i].first), latency + kMachineSlackMs) << "beat " << i;
  }

  for (const auto& sound : sounds) EXPECT_GT(sound.peak, 32767 / 4);
  constexpr std::size_t kCompared = 960;  // 20 ms
  EXPECT_GT(pendulix_tools::Likeness(recording, sounds[0].onset, sounds[3].onset, kCompared), 0.95);
  EXPECT_GT(pendulix_tools::Likeness(recording, sounds[1].onset, sounds[2].onset, kCompared), 0.95);
  EXPECT_GT(pendulix_tools::Likeness(recording, sounds[1].onset, sounds[4].onset, kCompared), 0.95);
  EXPECT_LT(pendulix_tools::Likeness(recording, sounds[0].onset, sounds[1].onset, kCompared), 0.5);
}

// A beat thread that woke late sends its note with the moment it was due: the note sounds
// the synthesizer's latency after that moment, not after the send. A late callback of the disk
// driver shifts the one beat it plays by as much as the lateness; the beats in the middle
// tell the moment honoured from the send's.
TEST_F(BuiltInSynthTest, ANoteDueFifteenMillisecondsAgoSoundsAtItsMomentPlusTheLatency) {
  DiskAudioRecorder recorder(recordingPath);
  HMIDIOUT synth;
  ASSERT_EQ(midiOutOpen(&synth, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  constexpr auto kLate = 15ms;
  const std::vector<int> beats = {300, 710, 1045, 1530, 1890, 2300, 2615};
  std::vector<SteadyClock::time_point> due;
  const auto start = SteadyClock::now();
  for (const int at : beats) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
    // The tick clock and the steady clock are read side by side: the moment 15 ms ago on each.
    const ULONGLONG dueTime = os::CurrentClock().NowUs() - 15'000;
    due.push_back(SteadyClock::now() - kLate);
    EXPECT_EQ(midiOutTimedShortMsg(synth, NoteOn(33), dueTime), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(130ms);
    EXPECT_EQ(midiOutShortMsg(synth, NoteOff(33)), MMSYSERR_NOERROR);
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);

  const auto recording = recorder.Read();
  const auto sounds = pendulix_tools::FindSounds(recording, 0, recording.sampleRate / 20);
  ASSERT_EQ(sounds.size(), beats.size());
  const double latency = synth::MessageLatency() * 1000;
  std::vector<double> offLatency;
  std::string heard;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    offLatency.push_back(Milliseconds(recorder.MomentOf(sounds[i].onset) - due[i]) - latency);
    heard += " " + std::to_string(offLatency.back());
  }
  for (const double off : offLatency) EXPECT_NEAR(off, 0, kMachineSlackMs) << "ms off the latency:" << heard;
  std::nth_element(offLatency.begin(), offLatency.begin() + offLatency.size() / 2, offLatency.end());
  EXPECT_NEAR(offLatency[offLatency.size() / 2], 0, Milliseconds(kLate) / 2)
      << "the beats sound after their send, not their moment; ms off the latency:" << heard;
  EXPECT_EQ(synth::LateMessages(), 0u);
}

// The audio thread is held up for over a second while the beat goes on: the beats sent
// meanwhile are not played in a burst once it runs again, between two beats; the beats after
// it sound on time, and no note is left sounding.
TEST_F(BuiltInSynthTest, AStalledAudioThreadPlaysNoBurstOfTheBeatsThatWaited) {
  DiskAudioRecorder recorder(recordingPath);
  HMIDIOUT synth;
  ASSERT_EQ(midiOutOpen(&synth, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  constexpr int kBeats = 16;
  constexpr auto kBeat = 250ms;
  const auto start = SteadyClock::now();
  for (int beat = 0; beat < kBeats; ++beat) {
    if (beat == 4) recorder.StallNextBuffer(1380ms);  // beats 4 to 9 find the audio thread held up
    std::this_thread::sleep_until(start + beat * kBeat);
    midiOutShortMsg(synth, NoteOn(beat % 4 == 0 ? 37 : 33));
    std::this_thread::sleep_until(start + beat * kBeat + 100ms);
    midiOutShortMsg(synth, NoteOff(beat % 4 == 0 ? 37 : 33));
  }
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);

  const auto recording = recorder.Read();
  const auto sounds = pendulix_tools::FindSounds(recording, 0, recording.sampleRate / 20);
  std::string heard;
  for (std::size_t i = 1; i < sounds.size(); ++i)
    heard += std::to_string((sounds[i].onset - sounds[i - 1].onset) * 1000 / recording.sampleRate) + " ";
  // The four before the stall and those after it, each a beat apart but across the stall,
  // which the file does not hold.
  ASSERT_GE(sounds.size(), 8u) << heard;
  EXPECT_LE(sounds.size(), 10u) << heard;
  std::size_t acrossTheStall = 1;
  for (std::size_t i = 1; i < sounds.size(); ++i)
    if (sounds[i].onset - sounds[i - 1].onset > sounds[acrossTheStall].onset - sounds[acrossTheStall - 1].onset)
      acrossTheStall = i;
  EXPECT_EQ(acrossTheStall, 4u) << heard;
  for (std::size_t i = 1; i < sounds.size(); ++i) {
    if (i == acrossTheStall) continue;
    EXPECT_NEAR((sounds[i].onset - sounds[i - 1].onset) * 1000.0 / recording.sampleRate, 250, 20) << heard;
  }
  EXPECT_GE(synth::DroppedMessages(), 5u) << heard;
  EXPECT_EQ(recording.Magnitude(recording.Frames() - 1), 0) << "a note was left sounding";
}

TEST_F(BuiltInSynthTest, OpensOnceAtATimeRefusesBrokenMessagesAndOpensAgainAfterClose) {
  DiskAudioRecorder recorder(recordingPath);
  HMIDIOUT first, second;
  ASSERT_EQ(midiOutOpen(&first, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutOpen(&second, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  EXPECT_FALSE(second);
  EXPECT_EQ(midiOutShortMsg(first, 0x7FC899), MMSYSERR_INVALPARAM);  // note 200
  EXPECT_EQ(midiOutShortMsg(first, 0x7F2519), MMSYSERR_INVALPARAM);  // no status byte
  EXPECT_EQ(midiOutClose(first), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutOpen(&second, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(second, NoteOn(37)), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(second), MMSYSERR_NOERROR);
}

// Without a soundfont the synthesizer cannot open; without an audio output it opens and
// keeps looking for one. Either way the user reads one line of ours on stderr: where no sound
// server answers, that first, then why SDL's device could not stand in.
TEST_F(BuiltInSynthTest, WithoutSoundFontItFailsWithACodeAndWithoutAudioOutputItOpensSilent) {
  const std::string emptyFolder = ::testing::TempDir() + "no-soundfonts-" + std::to_string(getpid());
  std::filesystem::create_directories(emptyFolder);
  os::SetApplicationName("Pendulix");  // the name each line begins with
  struct Case {
    std::string soundFontFolder, audioDriver;
    MMRESULT expected;
    std::string says;
  };
  const Case cases[] = {
      {emptyFolder, "disk", MMSYSERR_NODRIVER, "no General MIDI soundfont in " + emptyFolder},
      {"", "no-such-driver", MMSYSERR_NOERROR, "no audio output (Audio target 'no-such-driver' not available)"},
      {"", "pulseaudio", MMSYSERR_NOERROR,
       "no audio output (no sound server answered: Connection refused; nor could SDL's audio device be opened: "
       "Could not setup connection to PulseAudio)"},
  };
  setenv("PULSE_SERVER", ("unix:" + emptyFolder + "/no-server-here").c_str(), 1);
  for (const Case& c : cases) {
    synth::SetSoundFontFolder(c.soundFontFolder);
    setenv("SDL_AUDIODRIVER", c.audioDriver.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", recordingPath.c_str(), 1);
    HMIDIOUT synth{7};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(midiOutOpen(&synth, MIDI_MAPPER, 0, 0, CALLBACK_NULL), c.expected);
    if (synth) {
      EXPECT_EQ(midiOutShortMsg(synth, NoteOn(37)), MMSYSERR_NOERROR) << "the beat goes on, silent";
      const auto closing = std::chrono::steady_clock::now();
      EXPECT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);
      EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::milliseconds(1500));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.rfind("Pendulix: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  unsetenv("PULSE_SERVER");
  std::filesystem::remove(emptyFolder);
  // Nothing was left half open: with both back, the synthesizer opens.
  synth::SetSoundFontFolder("");
  DiskAudioRecorder recorder(recordingPath);
  HMIDIOUT synth;
  ASSERT_EQ(midiOutOpen(&synth, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);
}

}  // namespace
