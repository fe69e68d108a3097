// SPDX-License-Identifier: GPL-3.0-or-later
// What the real Pendulix executable plays, as a user hears it: through a sound server (a
// private PulseAudio of the test's own, which the program finds as it would a desktop's),
// recorded from the server's output while the program runs under an Xvfb of its own. The
// clicks are found in the recording and told apart by their waveform.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "AudioRecording.h"
#include "support/PendulixE2e.h"
#include "support/SoundServer.h"

namespace {

using e2e::SoundServer;
using Lamp = e2e::PendulixApp::Lamp;

constexpr int kRate = SoundServer::kSampleRate;
// The first 20 ms of two clicks of the same note are nearly the same waveform.
constexpr std::size_t kComparedFrames = kRate / 50;
constexpr double kSameNote = 0.95;
// Room for a busy machine: the beat itself keeps to the millisecond.
constexpr double kIntervalSlackMs = 20;

class PendulixSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    ASSERT_TRUE(server.Running()) << "the sound server did not start";
    StartRecording();
  }

  void StartRecording() {
    recorder = server.Record(app.FilePath("heard-" + std::to_string(++recordings) + ".raw"));
    // A sink that nobody listened to closely renders its next two seconds ahead: what
    // plays before then never reaches the recorder.
    std::this_thread::sleep_for(3s);
  }

  void StartAndWait() { e2e::StartAndWait(app, server.Environment()); }

  void Off() {
    app.Click(kOffClick.x, kOffClick.y);
    e2e::ExpectCleanEnd(app, Said::Anything);
  }

  // The clicks in what was recorded since the last StartRecording.
  void Listen() {
    recorder.reset();  // ends the recorder
    recording = pendulix_tools::ReadRawRecording(app.FilePath("heard-" + std::to_string(recordings) + ".raw"), kRate,
                                                 SoundServer::kChannels);
    clicks.clear();
    for (const auto& sound : pendulix_tools::FindSounds(recording, 0, kRate / 20)) clicks.push_back(sound.onset);
    RecordProperty("intervals_ms", Intervals());
  }

  double MillisecondsApart(std::size_t first, std::size_t second) const {
    return recording.Seconds(clicks[second] - clicks[first]) * 1000;
  }
  bool SameNote(std::size_t first, std::size_t second) const {
    return pendulix_tools::Likeness(recording, clicks[first], clicks[second], kComparedFrames) > kSameNote;
  }
  // Which clicks sound like the first one, the accented first beat of a bar.
  std::string Accents() const {
    std::string pattern;
    for (std::size_t i = 0; i < clicks.size(); ++i) pattern += i == 0 || SameNote(0, i) ? 'A' : '-';
    return pattern;
  }
  std::string Intervals() const {
    std::string text;
    for (std::size_t i = 1; i < clicks.size(); ++i) text += std::to_string(MillisecondsApart(i - 1, i)).substr(0, 7) + " ";
    return text;
  }
  // The first beat sounds as the beat thread starts, and its lamp message waits for the
  // window: the beat is steady from the second one on.
  void ExpectEvenIntervals(double milliseconds, std::size_t except = 0) const {
    for (std::size_t i = 2; i < clicks.size(); ++i) {
      if (i == except) continue;
      EXPECT_NEAR(MillisecondsApart(i - 1, i), milliseconds, kIntervalSlackMs) << Intervals();
    }
  }

  XvfbDesktop desktop;
  SoundServer server;
  PendulixApp app{desktop, E2E_PENDULIX};
  std::unique_ptr<e2e::ChildProcess> recorder;
  int recordings = 0;
  pendulix_tools::Recording recording;
  std::vector<std::size_t> clicks;
};

TEST_F(PendulixSoundTest, TempoOneTwentyClicksEveryHalfSecondWithEveryFourthAccentedAndNothingElse) {
  StartAndWait();
  std::this_thread::sleep_for(3s);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), 6u) << Intervals();
  ExpectEvenIntervals(500);
  const std::string pattern = Accents();
  for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(pattern[i], i % 4 == 0 ? 'A' : '-') << pattern;
  EXPECT_TRUE(SameNote(1, 2) && SameNote(1, 3)) << "the other beats differ";
  EXPECT_EQ(pendulix_tools::CountBursts(recording, clicks, kRate / 50), 0) << "a sound out of turn after a click";
}

// Two thirds of a second exactly, not 666 ms: over half a minute the clicks keep the tempo
// shown to within a twentieth of a millisecond a beat, however the machine wakes the program.
TEST_F(PendulixSoundTest, TempoNinetyFromTheSettingsFileIsHeardAtExactlyNinetyBeatsAMinute) {
  app.WriteSettings("[PENDULIX]\nTempo=90\n");
  StartAndWait();
  std::this_thread::sleep_for(30s);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), 44u) << Intervals();
  ExpectEvenIntervals(666.667);
  // The slope of the clicks' least-squares line, from the second click on.
  double indexMean = 0, onsetMean = 0;
  const std::size_t count = clicks.size() - 1;
  for (std::size_t i = 1; i < clicks.size(); ++i) {
    indexMean += static_cast<double>(i);
    onsetMean += recording.Seconds(clicks[i]) * 1000;
  }
  indexMean /= static_cast<double>(count);
  onsetMean /= static_cast<double>(count);
  double squares = 0, products = 0;
  for (std::size_t i = 1; i < clicks.size(); ++i) {
    squares += (static_cast<double>(i) - indexMean) * (static_cast<double>(i) - indexMean);
    products += (static_cast<double>(i) - indexMean) * (recording.Seconds(clicks[i]) * 1000 - onsetMean);
  }
  EXPECT_NEAR(products / squares, 60000.0 / 90, 0.05) << Intervals();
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
  ExpectEvenIntervals(500, gap);
  // The third beat of the bar follows the pause: the bar was not begun again.
  EXPECT_EQ(gap % 4, 2u) << Intervals();
  const std::string pattern = Accents();
  for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(pattern[i], i % 4 == 0 ? 'A' : '-') << pattern;
}

TEST_F(PendulixSoundTest, ADeviceNumberThatNamesNoDeviceGivesSilenceWhileTheLampsFlash) {
  app.WriteSettings("[MIDI]\nDevice=57\n");
  StartAndWait();
  EXPECT_TRUE(app.WaitUntilLit(Lamp::Green, 3s)) << "the lamps do not flash";
  EXPECT_TRUE(app.WaitUntilLit(Lamp::Red, 5s)) << "the lamps do not flash";
  Off();
  Listen();
  EXPECT_TRUE(clicks.empty()) << clicks.size() << " sounds";
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "MIDI", "Device"), "57") << app.Settings();
}

// A desktop that restarts its audio service, or switches its output, takes the program's
// stream away: the clicks come back by themselves, in time with the beat, while the program
// goes on.
TEST_F(PendulixSoundTest, TheClicksComeBackWithinSecondsAfterTheSoundServerRestarts) {
  StartAndWait();
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(server.Restart()) << "the sound server did not start again";
  const auto restarted = std::chrono::steady_clock::now();
  StartRecording();
  std::this_thread::sleep_for(5s);
  Off();
  const double recordedAfterRestartMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - restarted).count();
  Listen();
  ASSERT_GE(clicks.size(), 3u) << "the clicks did not come back: " << app.Process().Errors();
  // The recording ends as the program does: how long before its end the first click came
  // tells how soon after the restart it did.
  const double firstClickAfterRestartMs = recordedAfterRestartMs - recording.Seconds(recording.Frames() - clicks[0]) * 1000;
  EXPECT_LT(firstClickAfterRestartMs, 3000) << Intervals();
  ExpectEvenIntervals(500);
  EXPECT_NE(app.Process().Errors().find("sound output was lost"), std::string::npos) << app.Process().Errors();
  EXPECT_NE(app.Process().Errors().find("sound output is back"), std::string::npos) << app.Process().Errors();
}

}  // namespace

namespace {

// Waits until the program has said `words` on stderr.
bool WaitUntilSaid(const e2e::ChildProcess& process, const std::string& words, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (process.Errors().find(words) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A sound server that is there but does not answer (stopped, or swapped out) holds up neither
// the window nor the end, and once it answers again the beat is heard.
TEST_F(PendulixSoundTest, AHungSoundServerHoldsUpNeitherTheWindowNorTheEnd) {
  server.Hang();
  const auto started = std::chrono::steady_clock::now();
  StartAndWait();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the window waited for the sound server";
  ASSERT_TRUE(app.WaitUntilLit(Lamp::Green, 3s)) << "the beat waits for the sound server";
  // Answers again: the beat is heard within a few seconds (the output is looked for about
  // once a second, each look given up after a few seconds without an answer).
  server.Answer();
  std::this_thread::sleep_for(6s);
  // Hangs again, and the program ends: at once, its settings written.
  server.Hang();
  const auto ending = std::chrono::steady_clock::now();
  app.Click(kOffClick.x, kOffClick.y);
  const auto status = app.Process().WaitForExit(kPatience);
  ASSERT_TRUE(status) << "still running";
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 2500ms) << "the end waited for the sound server";
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "120") << app.Settings();
  server.Answer();
  Listen();
  EXPECT_GE(clicks.size(), 2u) << "no beat heard once the server answered: " << app.Process().Errors();
}

// A user near their limit on processes: the audio output's thread, or the client library's,
// cannot be made (nor, at the tightest limit, the beat thread, which the program reports in a
// message box). A request to end is served all the same: it was the sound server's connection
// that once waited for ever here, with no window and no end.
TEST_F(PendulixSoundTest, WithTooFewThreadsForTheSoundARequestToEndIsServed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody: the limit does not bind root";
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to run the program as";
  server.OpenToEveryone();
  const std::string folder = app.SettingsPath().substr(0, app.SettingsPath().rfind('/'));
  ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  for (const rlim_t threads : {2, 3}) {
    SCOPED_TRACE("at most " + std::to_string(threads) + " threads");
    // Only the soft limit, and only for the program: root may lack the right to raise a hard
    // limit again, and the limit does not bind the test itself.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &saved), 0);
    const rlimit few{threads, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &few), 0);
    // No leak check at the end: it needs a thread of its own.
    auto environment = server.Environment();
    environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    app.Start(environment, e2e::User{nobody->pw_uid, nobody->pw_gid});
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &saved), 0);
    std::this_thread::sleep_for(3s);
    app.Process().Signal(SIGTERM);
    const auto status = app.Process().WaitForExit(kPatience);
    ASSERT_TRUE(status) << "the program ran on";
    EXPECT_TRUE(status->exited && status->code == 0) << app.Process().Errors();
    EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "120") << app.Settings();
    // The sound's thread is there at the larger limit, the sound server's client library's is
    // not: the output says so and looks again, not waiting for ever on a loop no thread runs.
    if (threads == 3) {
      EXPECT_NE(app.Process().Errors().find("no thread can be made"), std::string::npos) << app.Process().Errors();
    }
  }
}

// At a login the programs started with the desktop may come before its sound server.
TEST_F(PendulixSoundTest, ASoundServerThatStartsAfterTheProgramIsHeardWithinSeconds) {
  recorder.reset();
  server.Stop();
  StartAndWait();
  ASSERT_TRUE(app.WaitUntilLit(Lamp::Green, 3s));
  EXPECT_TRUE(WaitUntilSaid(app.Process(), "no audio output", 3s)) << app.Process().Errors();
  ASSERT_TRUE(server.Start());
  const auto serverUp = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntilSaid(app.Process(), "the sound output is there now", 5s)) << app.Process().Errors();
  EXPECT_LT(std::chrono::steady_clock::now() - serverUp, 2500ms) << app.Process().Errors();
  StartRecording();
  std::this_thread::sleep_for(2s);
  Off();
  Listen();
  EXPECT_GE(clicks.size(), 3u) << Intervals();
  ExpectEvenIntervals(500);
}

}  // namespace
