// SPDX-License-Identifier: GPL-3.0-or-later
// What the real Pendulix executable plays, as a user hears it: through a sound server (a
// private PulseAudio or PipeWire of the test's own, which the program finds as it would a
// desktop's), recorded from the server's output while the program runs under an Xvfb of its
// own. The clicks are found in the recording and told apart by their waveform. The tests run on
// each server; those that time the clicks also at 44.1 kHz, where the server resamples the
// program's stream.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include "AudioRecording.h"
#include "support/PendulixE2e.h"
#include "support/SoundServer.h"

namespace {

using e2e::SoundServer;
using Lamp = e2e::PendulixApp::Lamp;
using Stack = e2e::SoundServer::Stack;

// The first 20 ms of two clicks of the same note are nearly the same waveform.
constexpr double kComparedSeconds = 0.02;
constexpr double kSameNote = 0.95;
// Room for a busy machine: the beat itself keeps to the millisecond.
constexpr double kIntervalSlackMs = 20;
// From a lamp's flash to a moment between its beat's click and the next one's at tempo 120.
constexpr auto kGapAfterLamp = 250ms;

// What one recorder heard: the recording and where each click in it begins.
struct Heard {
  pendulix_tools::Recording recording;
  std::vector<std::size_t> clicks;

  double MillisecondsApart(std::size_t first, std::size_t second) const {
    return recording.Milliseconds(static_cast<double>(clicks[second]) - static_cast<double>(clicks[first]));
  }
  std::string Intervals() const {
    std::string text;
    for (std::size_t i = 1; i < clicks.size(); ++i) text += std::to_string(MillisecondsApart(i - 1, i)).substr(0, 7) + " ";
    return text;
  }
};

// A recorder of one sink's monitor, started on demand and ended by Listen.
struct Listener {
  std::unique_ptr<e2e::ChildProcess> process;
  std::string path;
};

class PendulixSoundTest : public ::testing::TestWithParam<Stack> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    ASSERT_TRUE(server.Running()) << "the sound server did not start: " << server.Failure();
    StartRecording();
  }

  int Rate() const { return server.SampleRate(); }

  Listener StartListening(const std::string& sink = SoundServer::kSink) {
    Listener listener;
    listener.path = app.FilePath("heard-" + std::to_string(++recordings) + ".raw");
    listener.process = server.Record(listener.path, sink);
    return listener;
  }
  // Ends the recorder and finds the clicks in what it recorded.
  Heard Listen(Listener& listener) const {
    listener.process.reset();
    Heard heard;
    heard.recording = pendulix_tools::ReadRawRecording(listener.path, Rate(), SoundServer::kChannels);
    heard.clicks = pendulix_tools::FindClicks(heard.recording);
    return heard;
  }

  void StartRecording() {
    listener = StartListening();
    // A sink that nobody listened to closely renders its next two seconds ahead: what
    // plays before then never reaches the recorder.
    std::this_thread::sleep_for(3s);
  }

  void StartAndWait(const std::string& title = "Pendulix") {
    e2e::StartAndWait(app, server.Environment(), std::nullopt, title);
  }

  void Off() {
    app.Click(kOffClick.x, kOffClick.y);
    e2e::ExpectCleanEnd(app, Said::Anything);
  }

  // The clicks in what was recorded since the last StartRecording.
  void Listen() {
    heard = Listen(listener);
    RecordProperty("intervals_ms", Intervals());
  }

  double MillisecondsApart(std::size_t first, std::size_t second) const { return heard.MillisecondsApart(first, second); }
  bool SameNote(std::size_t first, std::size_t second) const {
    return pendulix_tools::Likeness(recording, clicks[first], clicks[second], recording.FramesIn(kComparedSeconds)) >
           kSameNote;
  }
  // Which clicks sound like the first one, the accented first beat of a bar.
  std::string Accents() const {
    std::string pattern;
    for (std::size_t i = 0; i < clicks.size(); ++i) pattern += i == 0 || SameNote(0, i) ? 'A' : '-';
    return pattern;
  }
  std::string Intervals() const { return heard.Intervals(); }
  // The first beat sounds as the beat thread starts, and its lamp message waits for the
  // window: the beat is steady from the second one on.
  void ExpectEvenIntervals(double milliseconds, std::size_t except = 0) const {
    for (std::size_t i = 2; i < clicks.size(); ++i) {
      if (i == except) continue;
      EXPECT_NEAR(MillisecondsApart(i - 1, i), milliseconds, kIntervalSlackMs) << Intervals();
    }
  }
  // How far the steady beat, from the second click on, keeps to `periodMs`: the 99th
  // percentile of |interval - period|, the mean interval less the period, and the furthest a
  // click strays from the grid through the second one. Recorded, and printed, for each stack.
  void ReportTiming(double periodMs) {
    if (clicks.size() < 3) return;
    std::vector<double> errors;
    double furthest = 0;
    for (std::size_t i = 2; i < clicks.size(); ++i) errors.push_back(std::abs(MillisecondsApart(i - 1, i) - periodMs));
    for (std::size_t i = 2; i < clicks.size(); ++i)
      furthest = std::max(furthest, std::abs(MillisecondsApart(1, i) - static_cast<double>(i - 1) * periodMs));
    const double meanError = MillisecondsApart(1, clicks.size() - 1) / static_cast<double>(clicks.size() - 2) - periodMs;
    char figures[160];
    std::snprintf(figures, sizeof figures, "p99 |interval - period| %.3f ms, mean - period %+.4f ms, drift %.3f ms over %.1f s",
                  pendulix_tools::Percentile(errors, 0.99), meanError, furthest, MillisecondsApart(1, clicks.size() - 1) / 1000);
    RecordProperty("timing", figures);
    std::printf("%s: %s\n", GetParam().Name().c_str(), figures);
  }
  // Every interval between two of the clicks from the `from`th to before the `to`th within
  // `slackMs` of a whole number of periods of tempo 120; the furthest from one is recorded, and
  // printed, for each stack.
  void ExpectOnTheGrid(const Heard& part, const std::string& where, std::size_t from = 0,
                       std::size_t to = std::numeric_limits<std::size_t>::max(), double slackMs = 1.0) {
    constexpr double kPeriodMs = 500;
    double furthest = 0;
    std::string intervals;
    for (std::size_t i = from + 1; i < std::min(to, part.clicks.size()); ++i) {
      const double apart = part.MillisecondsApart(i - 1, i);
      const double periods = std::max(1.0, std::round(apart / kPeriodMs));
      furthest = std::max(furthest, std::abs(apart - periods * kPeriodMs));
      intervals += std::to_string(apart).substr(0, 7) + " ";
      EXPECT_NEAR(apart, periods * kPeriodMs, slackMs) << where << ": " << part.Intervals();
    }
    std::printf("%s: %s, furthest %.3f ms from whole periods: %s\n", GetParam().Name().c_str(), where.c_str(), furthest,
                intervals.c_str());
    RecordProperty(where, std::to_string(furthest));
  }
  // What a recorder has written so far: it writes as it records.
  static std::size_t RecordedFrames(const Listener& recorder) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(recorder.path, error);
    return error ? 0 : static_cast<std::size_t>(bytes) / (2 * SoundServer::kChannels);
  }
  // Whether anything but digital silence was recorded from `frame` on.
  bool SoundSince(const Listener& recorder, std::size_t frame) const {
    const auto recorded = pendulix_tools::ReadRawRecording(recorder.path, Rate(), SoundServer::kChannels);
    for (std::size_t i = frame; i < recorded.Frames(); ++i)
      if (recorded.Magnitude(i) != 0) return true;
    return false;
  }
  // Waits for a beat's lamp and a little more: a change made then falls between two clicks, not
  // into one, which would leave part of it to each sink.
  void WaitForAGap() const {
    ASSERT_TRUE(app.WaitUntilLit(Lamp::Green, 3s)) << "the beat stopped";
    std::this_thread::sleep_for(kGapAfterLamp);
  }

  XvfbDesktop desktop;
  SoundServer server{GetParam()};
  PendulixApp app{desktop, E2E_PENDULIX};
  Listener listener;
  int recordings = 0;
  Heard heard;
  // What the last Listen() heard.
  const pendulix_tools::Recording& recording = heard.recording;
  const std::vector<std::size_t>& clicks = heard.clicks;
};

// The tests that time the clicks, at each rate of each server: the server's timing reports and
// its resampling are what the stream's timing rests on.
class PendulixSoundTimingTest : public PendulixSoundTest {};

std::string StackName(const ::testing::TestParamInfo<Stack>& info) { return info.param.Name(); }

INSTANTIATE_TEST_SUITE_P(EveryStack, PendulixSoundTimingTest, ::testing::ValuesIn(SoundServer::EveryStack()), StackName);
// What does not hang on the timing: each server at the rate most desktops run at.
INSTANTIATE_TEST_SUITE_P(EveryServer, PendulixSoundTest,
                         ::testing::Values(Stack{SoundServer::Kind::PulseAudio, 48000},
                                           Stack{SoundServer::Kind::PipeWire, 48000}),
                         StackName);

TEST_P(PendulixSoundTimingTest, TempoOneTwentyClicksEveryHalfSecondWithEveryFourthAccentedAndNothingElse) {
  StartAndWait();
  std::this_thread::sleep_for(3s);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), 6u) << Intervals();
  ReportTiming(500);
  ExpectEvenIntervals(500);
  const std::string pattern = Accents();
  for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(pattern[i], i % 4 == 0 ? 'A' : '-') << pattern;
  EXPECT_TRUE(SameNote(1, 2) && SameNote(1, 3)) << "the other beats differ";
  EXPECT_EQ(pendulix_tools::CountBursts(recording, clicks, recording.FramesIn(0.02)), 0) << "a sound out of turn after a click";
}

// Two thirds of a second exactly, not 666 ms: over half a minute the clicks keep the tempo
// shown to within a twentieth of a millisecond a beat, however the machine wakes the program.
TEST_P(PendulixSoundTimingTest, TempoNinetyFromTheSettingsFileIsHeardAtExactlyNinetyBeatsAMinute) {
  app.WriteSettings("[PENDULIX]\nTempo=90\n");
  StartAndWait();
  std::this_thread::sleep_for(30s);
  Off();
  Listen();
  ASSERT_GE(clicks.size(), 44u) << Intervals();
  ReportTiming(60000.0 / 90);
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

// A desktop changes the output under a program: its audio service restarts, the user picks
// another output, the mixer moves the stream, an idle card is suspended. Whatever it plays to,
// the clicks keep the beat's grid: once they are back, every interval between two of them is a
// whole number of periods to the millisecond (the beats due while no output took them are not
// made up, nor is the grid begun afresh).
TEST_P(PendulixSoundTimingTest, TheClicksKeepTheirGridThroughARestartADefaultSinkChangeAMovedStreamAndASuspendedSink) {
  StartAndWait();
  std::this_thread::sleep_for(3s);
  const Heard started = Listen(listener);

  ASSERT_TRUE(server.Restart()) << server.Failure();
  ASSERT_TRUE(server.AddSink("other")) << server.Failure();
  Listener onTest = StartListening(), onOther = StartListening("other");
  std::this_thread::sleep_for(6s);
  WaitForAGap();
  ASSERT_TRUE(server.SetDefaultSink("other")) << server.Failure();
  std::this_thread::sleep_for(3s);
  WaitForAGap();
  ASSERT_TRUE(server.MoveStreamsOf(app.Process().Pid(), SoundServer::kSink)) << server.Failure();
  std::this_thread::sleep_for(3s);
  const Heard onTheOtherSink = Listen(onOther);
  // The recorder stays through the suspension, as a level meter would: one that came afresh
  // would change the sink's latency as well.
  WaitForAGap();
  const std::size_t suspendedAt = RecordedFrames(onTest);
  const auto suspended = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.SuspendSink(SoundServer::kSink, true)) << server.Failure();
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(server.SuspendSink(SoundServer::kSink, false)) << server.Failure();
  const double suspendedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - suspended).count();
  const std::size_t resumedAt = RecordedFrames(onTest);
  std::this_thread::sleep_for(2s);
  // pipewire-pulse gives a recorder that stood through the suspension silence from then on:
  // a fresh one hears what follows.
  Listener afresh;
  if (!SoundSince(onTest, resumedAt)) {
    afresh = StartListening();
    std::this_thread::sleep_for(3s);
  }
  std::this_thread::sleep_for(2s);
  Off();
  const Heard onTheSink = Listen(onTest);
  const bool heardAfresh = afresh.process != nullptr;
  const Heard resumed = heardAfresh ? Listen(afresh) : Heard{};

  // Where the suspension lies in the recording, to within what the recorder had not yet
  // written: the clicks there belong to neither side. PulseAudio's monitor stands still while
  // its sink is suspended, and the interval across the suspension then tells nothing.
  const auto margin = static_cast<std::size_t>(0.05 * Rate());
  const auto before = static_cast<std::size_t>(
      std::ranges::lower_bound(onTheSink.clicks, suspendedAt - std::min(margin, suspendedAt)) - onTheSink.clicks.begin());
  const auto after = static_cast<std::size_t>(
      std::ranges::upper_bound(onTheSink.clicks, resumedAt + margin) - onTheSink.clicks.begin());
  const bool recordedThrough = static_cast<double>(resumedAt - suspendedAt) > 0.9 * suspendedSeconds * Rate();

  ExpectOnTheGrid(started, "from the start", 1);
  // A PipeWire stream moved back to a sink it left may be heard a graph cycle early (256
  // frames, the cycle it asks for): nothing the graph reports of the stream says so.
  const double movedSlackMs =
      GetParam().kind == e2e::SoundServerKind::PipeWire ? 1.0 + 256 * 1000.0 / GetParam().sampleRate : 1.0;
  ExpectOnTheGrid(onTheSink, "after the restart, on the sink left and come back to", 0, before, movedSlackMs);
  ExpectOnTheGrid(onTheOtherSink, "on the new default sink");
  if (recordedThrough && before == after && before > 0 && after < onTheSink.clicks.size())
    ExpectOnTheGrid(onTheSink, "across the suspension", before - 1, before + 1);
  if (heardAfresh) {
    // A recorder started while the program plays may begin inside a click: its first has no onset.
    ExpectOnTheGrid(resumed, "after the suspension, recorded afresh", 1);
  } else {
    ExpectOnTheGrid(onTheSink, "after the suspension", after);
  }
  EXPECT_GE(started.clicks.size(), 5u) << started.Intervals();
  EXPECT_GE(before, 8u) << "the clicks did not come back after the restart: " << onTheSink.Intervals();
  EXPECT_GE(onTheOtherSink.clicks.size(), 3u) << "the clicks did not follow the default sink: "
                                              << onTheOtherSink.Intervals();
  EXPECT_GE(heardAfresh ? resumed.clicks.size() : onTheSink.clicks.size() - after, 3u)
      << "the clicks did not come back after the suspension: " << app.Process().Errors();
}

// Three clicks a beat at tempo 120, two beats a bar, and every other bar left silent: the clicks
// fall on the beat's grid divided by three, to the frame (500/3 ms apart: the fractions of a
// millisecond kept), the beats' own notes on the beats and the subdivision's note between them,
// and the silent bars are digital silence from end to end.
TEST_P(PendulixSoundTest, SubdivisionsFallOnTheDividedGridAndASilentBarIsSilent) {
  constexpr double kPartMs = 500.0 / 3;
  constexpr int kPartsPerBar = 6;
  app.WriteSettings("[PENDULIX]\nTempo=120\nBeats=2\n[PRACTICE]\nSubdivision=3\nSilent=1/1\n");
  // The window's title says what is on.
  StartAndWait("Pendulix — 3 per beat, 1/1 silent");
  std::this_thread::sleep_for(9s);
  Off();
  listener.process.reset();
  heard.recording = pendulix_tools::ReadRawRecording(listener.path, Rate(), SoundServer::kChannels);
  // The accent, the longest sound, has died away to silence 8 ms before the click after it.
  heard.clicks = pendulix_tools::FindClicks(heard.recording, 0.004);
  RecordProperty("intervals_ms", Intervals());
  // The first bar whose first beat follows a silent bar: from there on, every click is placed
  // on the divided grid through it, and what lies between bars is silence.
  std::size_t origin = 1;
  while (origin < clicks.size() && MillisecondsApart(origin - 1, origin) < 2 * kPartMs) ++origin;
  ASSERT_LT(origin + 2 * kPartsPerBar, clicks.size()) << "no two whole bars after a silent one: " << Intervals();

  std::vector<double> beatErrors, partOffsets;
  std::vector<int> places;
  for (std::size_t i = origin; i < clicks.size(); ++i) {
    const double at = MillisecondsApart(origin, i);
    const int place = static_cast<int>(std::lround(at / kPartMs));
    places.push_back(place);
    const double error = at - place * kPartMs;
    (place % 3 == 0 ? beatErrors : partOffsets).push_back(error);
    EXPECT_EQ(place / kPartsPerBar % 2, 0) << "a click in a silent bar, " << at << " ms after a bar's first beat: "
                                           << Intervals();
  }
  // Every place of each sounding bar has its click, but the last bar's, which OFF may cut.
  const int lastPlace = places.back();
  for (int place = 0; place <= lastPlace - kPartsPerBar; ++place)
    if (place / kPartsPerBar % 2 == 0)
      EXPECT_NE(std::ranges::find(places, place), places.end()) << "no click at part " << place << ": " << Intervals();
  // The beats' notes begin on their frames. The subdivision's note, a soft hi-hat, leaves
  // silence a few frames into its sample, always as many: its clicks keep to their own offset.
  std::vector<double> beatDeviations, partDeviations;
  for (double error : beatErrors) beatDeviations.push_back(std::abs(error));
  const double offset = pendulix_tools::Percentile(partOffsets, 0.5);
  for (double error : partOffsets) partDeviations.push_back(std::abs(error - offset));
  EXPECT_LE(pendulix_tools::Percentile(beatDeviations, 0.99), 0.1) << Intervals();
  EXPECT_LE(pendulix_tools::Percentile(partDeviations, 0.99), 0.1) << Intervals();
  EXPECT_GT(offset, -0.05) << Intervals();
  EXPECT_LT(offset, 0.25) << Intervals();
  std::printf("%s: subdivisions: beats p99 %.3f ms off the grid, parts p99 %.3f ms off theirs (%+.3f ms)\n",
              GetParam().Name().c_str(), pendulix_tools::Percentile(beatDeviations, 0.99),
              pendulix_tools::Percentile(partDeviations, 0.99), offset);

  // Which note each click is: the bar's first beat the accent, its second the other beat, the
  // parts between them all alike and like neither.
  for (std::size_t i = origin; i < clicks.size(); ++i) {
    const int place = places[i - origin] % kPartsPerBar;
    if (place == 0) EXPECT_TRUE(SameNote(origin, i)) << "not the accent at " << i;
    if (place == 3) EXPECT_FALSE(SameNote(origin, i)) << "the accent on a bar's second beat at " << i;
    if (place % 3 != 0) {
      EXPECT_TRUE(SameNote(origin + 1, i)) << "not the subdivision's note at " << i;
      EXPECT_FALSE(SameNote(origin, i)) << "the accent between beats at " << i;
    }
  }
  // The silent bars are digital silence, from when the bar's last click has died away.
  for (std::size_t i = origin + 1; i < clicks.size(); ++i) {
    if (places[i - origin] % kPartsPerBar != 0) continue;
    const std::size_t from = clicks[i - 1] + recording.FramesIn(0.1), to = clicks[i] - recording.FramesIn(0.001);
    std::size_t loud = 0;
    for (std::size_t frame = from; frame < to; ++frame) loud += recording.Magnitude(frame) != 0 ? 1 : 0;
    EXPECT_EQ(loud, 0u) << "sound in the silent bar before click " << i;
  }
}

TEST_P(PendulixSoundTest, APauseLeavesSilenceAndTheBarGoesOnAfterIt) {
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

TEST_P(PendulixSoundTest, ADeviceNumberThatNamesNoDeviceGivesSilenceWhileTheLampsFlash) {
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
TEST_P(PendulixSoundTest, TheClicksComeBackWithinSecondsAfterTheSoundServerRestarts) {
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
TEST_P(PendulixSoundTest, AHungSoundServerHoldsUpNeitherTheWindowNorTheEnd) {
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
TEST_P(PendulixSoundTest, WithTooFewThreadsForTheSoundARequestToEndIsServed) {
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
TEST_P(PendulixSoundTest, ASoundServerThatStartsAfterTheProgramIsHeardWithinSeconds) {
  listener.process.reset();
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
