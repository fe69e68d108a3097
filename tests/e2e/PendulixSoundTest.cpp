// What the real Pendulix executable plays, recorded by SDL's disk audio driver (48 kHz, 16-bit
// stereo, in real time) while it runs under an Xvfb of its own: the clicks are found in the
// recording and told apart by their waveform.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "AudioRecording.h"
#include "support/PendulixApp.h"

namespace {

using namespace std::chrono_literals;
using e2e::PendulixApp;
using e2e::XvfbDesktop;
using Lamp = e2e::PendulixApp::Lamp;

constexpr auto kPatience = 10s;
constexpr int kOffX = 104, kButtonY = 80;
// The first 20 ms of two clicks of the same note are nearly the same waveform.
constexpr std::size_t kComparedFrames = 960;
constexpr double kSameNote = 0.95;

class PendulixSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  void StartAndWait() {
    const auto started = std::chrono::steady_clock::now();
    app.Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", app.FilePath("audio.raw")}});
    ASSERT_TRUE(app.WaitForWindow(kPatience)) << "no window; the program said: " << app.Process().Errors();
    windowShownAfter = std::chrono::steady_clock::now() - started;
  }

  void Off() {
    app.Click(kOffX, kButtonY);
    const auto status = app.Process().WaitForExit(kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << app.Process().Errors();
  }

  // The clicks in the recording: each sound after at least 50 ms of silence.
  void Listen() {
    recording = pendulix_tools::ReadRawRecording(app.FilePath("audio.raw"), 48000, 2);
    clicks = pendulix_tools::FindSounds(recording, 0, recording.sampleRate / 20);
    RecordProperty("intervals_ms", Intervals());
    // Until its window is up the main thread answers no lamp message, and the beat thread
    // waits in its first ones, as it is meant to: the beat is steady from then on. The file
    // begins when the sound device opens, after the start, so a click this far into it came
    // after the window.
    const double shownFrame = std::chrono::duration<double>(windowShownAfter).count() * recording.sampleRate;
    firstSteady = 0;
    while (firstSteady < clicks.size() && static_cast<double>(clicks[firstSteady].onset) < shownFrame) ++firstSteady;
    RecordProperty("first_steady_click", static_cast<int>(firstSteady));
  }

  double MillisecondsApart(std::size_t first, std::size_t second) const {
    return recording.Seconds(clicks[second].onset - clicks[first].onset) * 1000;
  }
  bool SameNote(std::size_t first, std::size_t second) const {
    return pendulix_tools::Likeness(recording, clicks[first].onset, clicks[second].onset, kComparedFrames) > kSameNote;
  }
  // Which clicks sound like the first one, the accented first beat of a bar.
  std::string Accents() const {
    std::string pattern;
    for (std::size_t i = 0; i < clicks.size(); ++i) pattern += i == 0 || SameNote(0, i) ? 'A' : '-';
    return pattern;
  }
  std::string Intervals() const {
    std::string text;
    for (std::size_t i = 1; i < clicks.size(); ++i) text += std::to_string(static_cast<int>(MillisecondsApart(i - 1, i))) + " ";
    return text;
  }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_PENDULIX};
  std::chrono::steady_clock::duration windowShownAfter{};
  pendulix_tools::Recording recording;
  std::vector<pendulix_tools::Sound> clicks;
  std::size_t firstSteady = 0;  // the first click after the window was shown
};

// SDL's disk driver takes each buffer a little late, so the file runs a few percent slow
// against the real clock; the bounds leave room for that and for a busy machine.
TEST_F(PendulixSoundTest, TempoOneTwentyClicksEveryHalfSecondWithEveryFourthAccented) {
  StartAndWait();
  std::this_thread::sleep_for(2800ms);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), std::max<std::size_t>(5, firstSteady + 4)) << Intervals();
  for (std::size_t i = firstSteady + 1; i < clicks.size(); ++i) EXPECT_NEAR(MillisecondsApart(i - 1, i), 500, 60) << Intervals();
  const std::string pattern = Accents();
  for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(pattern[i], i % 4 == 0 ? 'A' : '-') << pattern;
  EXPECT_TRUE(SameNote(1, 2) && SameNote(1, 3)) << "the other beats differ";
}

TEST_F(PendulixSoundTest, TempoNinetyFromTheSettingsFileClicksEveryTwoThirdsOfASecond) {
  app.WriteSettings("[PENDULIX]\nTempo=90\n");
  StartAndWait();
  std::this_thread::sleep_for(3800ms);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), firstSteady + 3) << Intervals();
  for (std::size_t i = firstSteady + 1; i < clicks.size(); ++i) EXPECT_NEAR(MillisecondsApart(i - 1, i), 666, 70) << Intervals();
}

TEST_F(PendulixSoundTest, APauseLeavesSilenceAndTheBarGoesOnAfterIt) {
  StartAndWait();
  // Paused between the second and third beats of a bar, for a second and a half.
  ASSERT_TRUE(app.WaitUntilLit(Lamp::Red, 3s)) << "no first beat of a bar";
  std::this_thread::sleep_for(750ms);
  app.Key("space");
  std::this_thread::sleep_for(1500ms);
  app.Key("space");
  std::this_thread::sleep_for(1300ms);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), 4u) << Intervals();
  std::size_t gap = 1;
  for (std::size_t i = 1; i < clicks.size(); ++i)
    if (MillisecondsApart(i - 1, i) > MillisecondsApart(gap - 1, gap)) gap = i;
  EXPECT_GT(MillisecondsApart(gap - 1, gap), 1300) << "no silence for the pause: " << Intervals();
  for (std::size_t i = firstSteady + 1; i < clicks.size(); ++i)
    if (i != gap) EXPECT_NEAR(MillisecondsApart(i - 1, i), 500, 60) << Intervals();
  // The third beat of the bar follows the pause: the bar was not begun again.
  EXPECT_EQ(gap % 4, 2u) << Intervals();
  const std::string pattern = Accents();
  for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(pattern[i], i % 4 == 0 ? 'A' : '-') << pattern;
}

TEST_F(PendulixSoundTest, ADeviceNumberThatNamesNoDeviceGivesSilenceWhileTheLampsFlash) {
  app.WriteSettings("[MIDI]\nDevice=57\n");
  StartAndWait();
  EXPECT_TRUE(app.WaitUntilLit(Lamp::Green, 2s)) << "the lamps do not flash";
  EXPECT_TRUE(app.WaitUntilLit(Lamp::Red, 3s)) << "the lamps do not flash";
  Off();
  Listen();
  EXPECT_TRUE(clicks.empty()) << clicks.size() << " sounds";
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "MIDI", "Device"), "57") << app.Settings();
}

}  // namespace
