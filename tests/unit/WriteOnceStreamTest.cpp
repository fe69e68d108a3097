// SPDX-License-Identifier: GPL-3.0-or-later
// A stream written once into a mixer's buffer: readings of the device's clock place the line
// from the steady clock to the stream's frames, and messages are placed on it, never before
// the end of what has been written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "backends/synth/WriteOnceStream.h"

namespace {

using synth::DeviceClockReading;
using synth::FrameClock;
using synth::MixFormat;
using synth::StreamSource;
using synth::StreamTimeline;
using synth::WriteOnceStream;

constexpr int kRate = 48000;
constexpr std::uint64_t kBytesPerSecond = kRate * 8;  // the clock of a float stereo stream
const MixFormat kFloatStereo{kRate, 2, 4, 32, true};

// Says what the stream asked of it; each frame it reads is its own number.
struct RecordingSource final : StreamSource {
  double latency = -1;
  int restartedAt = 0;
  std::vector<std::int64_t> placedAfter;  // `earliest` of each PlaceMessages
  std::vector<std::pair<std::int64_t, int>> reads;
  std::int64_t forgotten = -1;
  const FrameClock* clock = nullptr;
  double framePlacedFor = 0;  // a moment whose frame PlaceMessages looks up

  void Restart(double newLatency, int sampleRate) override {
    latency = newLatency;
    restartedAt = sampleRate;
  }
  Change PlaceMessages(const FrameClock& frameClock, std::int64_t earliest) override {
    clock = &frameClock;
    placedAfter.push_back(earliest);
    return {};
  }
  void Read(std::int64_t from, int frames, std::int16_t* interleaved) override {
    reads.emplace_back(from, frames);
    for (int i = 0; i < frames; ++i)
      interleaved[2 * i] = interleaved[2 * i + 1] = static_cast<std::int16_t>((from + i) % 30000);
  }
  void Forget(std::int64_t frame) override { forgotten = frame; }
};

// A device whose position counts bytes of the stream heard, on a counter whose epoch is not
// the steady clock's.
DeviceClockReading ReadingAt(double steadyMoment, double heardFrame, double readAgo = 0.0005) {
  constexpr double kCounterEpoch = 1234.5;  // steady seconds at which the counter was 0
  DeviceClockReading reading;
  reading.position = static_cast<std::uint64_t>(std::llround(heardFrame * 8));
  reading.frequency = kBytesPerSecond;
  reading.steadyNow = steadyMoment + readAgo;
  reading.counterNow = static_cast<std::uint64_t>(std::llround((reading.steadyNow - kCounterEpoch) * 1e7));
  reading.readingTime = static_cast<std::uint64_t>(std::llround((steadyMoment - kCounterEpoch) * 1e7));
  return reading;
}

// Readings every 10 ms from `from` for `seconds`, of a stream that began at `begin`.
void ReadFor(WriteOnceStream& stream, double begin, double from, double seconds) {
  for (double t = from; t < from + seconds; t += 0.01) ASSERT_TRUE(stream.AddClockReading(ReadingAt(t, (t - begin) * kRate)));
}

TEST(WriteOnceStreamTest, ReadingsPlaceTheirFramesAtTheCountersMomentsOnTheSteadyClock) {
  RecordingSource source;
  WriteOnceStream stream(source, kFloatStereo);
  stream.Restart(0.04);
  EXPECT_EQ(source.restartedAt, kRate);
  EXPECT_EQ(source.latency, 0.04);
  // Some days into a stream the position in bytes is large, and still exact to the frame.
  const double begin = 500.0 - 3.0 * 86400;
  ReadFor(stream, begin, 500.0, 0.5);
  ASSERT_TRUE(stream.Placed());
  EXPECT_NEAR(stream.Timeline().FrameAt(500.4), (500.4 - begin) * kRate, 0.01);
  EXPECT_NEAR(stream.Timeline().FrameAt(501.0) - stream.Timeline().FrameAt(500.5), kRate / 2, 1e-3);
}

// wine's stream: its position moves in whole periods of 480 frames, taken a little late, and
// for its first second at two thirds of its rate, while what it is given stacks up.
TEST(WriteOnceStreamTest, AStreamThatStartsUnsteadilyIsPlacedOnceItRunsAtItsRate) {
  RecordingSource source;
  WriteOnceStream stream(source, kFloatStereo);
  stream.Restart(0.04);
  std::mt19937 random{3};
  const auto heardAt = [](double t) { return t < 1.0 ? t * kRate * 2 / 3 : (t - 1.0 / 3) * kRate; };
  double placedAt = -1;
  for (double t = 0; t < 30; t += 0.0104) {
    const double late = std::uniform_real_distribution<double>(0, 0.002)(random);
    ASSERT_TRUE(stream.AddClockReading(ReadingAt(t, std::floor(heardAt(t - late) / 480) * 480)));
    if (placedAt < 0 && stream.Placed()) placedAt = t;
  }
  EXPECT_GT(placedAt, 1.0) << "placed while the stream still ran slowly";
  EXPECT_LT(placedAt, 1.5);
  // The line keeps within the periods the readings move in, and runs at the stream's rate.
  const StreamTimeline& line = stream.Timeline();
  for (double t : {2.0, 10.0, 29.0}) EXPECT_NEAR(line.FrameAt(t), heardAt(t), 480) << "at " << t << " s";
  EXPECT_NEAR(line.FrameAt(20.0) - line.FrameAt(2.0), 18 * kRate, 1) << "the beats' intervals changed";
}

TEST(WriteOnceStreamTest, ReadingsThatSayNothingAreLeftOut) {
  RecordingSource source;
  WriteOnceStream stream(source, kFloatStereo);
  stream.Restart(0.04);
  DeviceClockReading noFrequency = ReadingAt(10, 100);
  noFrequency.frequency = 0;
  DeviceClockReading fromTheFuture = ReadingAt(10, 100);
  fromTheFuture.readingTime = fromTheFuture.counterNow + 1;
  EXPECT_FALSE(stream.AddClockReading(noFrequency));
  EXPECT_FALSE(stream.AddClockReading(fromTheFuture));
  EXPECT_FALSE(stream.Timeline().Started());
}

TEST(WriteOnceStreamTest, MessagesWaitInSilenceUntilTheReadingsPlaceTheLineThenLieBeyondWhatIsWritten) {
  RecordingSource source;
  WriteOnceStream stream(source, kFloatStereo);
  stream.Restart(0.04);
  std::vector<std::byte> buffer(1440 * 8);
  stream.Write(1440, buffer.data());  // the silence before the stream runs
  EXPECT_TRUE(source.placedAfter.empty());
  ReadFor(stream, 100.0, 100.0, 0.25);
  EXPECT_FALSE(stream.Placed()) << "the first readings of a stream say little";
  stream.Write(480, buffer.data());
  EXPECT_TRUE(source.placedAfter.empty());

  ReadFor(stream, 100.0, 100.25, 0.2);
  ASSERT_TRUE(stream.Placed());
  stream.Write(480, buffer.data());
  ASSERT_EQ(source.placedAfter, (std::vector<std::int64_t>{1920}));
  EXPECT_EQ(source.clock, &stream.Timeline());
  EXPECT_NEAR(source.clock->FrameAt(100.5), 0.5 * kRate, 1);
  EXPECT_EQ(source.reads, (std::vector<std::pair<std::int64_t, int>>{{0, 1440}, {1440, 480}, {1920, 480}}));
  EXPECT_EQ(stream.WriteEnd(), 2400);
  EXPECT_EQ(source.forgotten, 2400);
  // What was read went out in the mixer's format: frame 1920 + i reads as its own number.
  float first;
  std::memcpy(&first, buffer.data(), sizeof first);
  EXPECT_EQ(first, 1920 / 32768.0f);
}

// A buffer found empty: the stream is heard later by the time it went without (here 30 ms),
// and the line goes there before the next message lies on it, instead of slewing for minutes.
TEST(WriteOnceStreamTest, ABufferThatRanDryIsPlacedAfreshWhereTheReadingsNowPutIt) {
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "told" : "not told");
    RecordingSource source;
    WriteOnceStream stream(source, kFloatStereo);
    stream.Restart(0.04);
    ReadFor(stream, 100.0, 100.0, 2.0);
    ASSERT_TRUE(stream.Placed());
    if (told) stream.RanDry();
    EXPECT_EQ(stream.Placed(), !told) << "nothing is placed on the line until the readings place it again";
    ReadFor(stream, 100.03, 102.0, 0.5);
    ASSERT_TRUE(stream.Placed());
    const double offMs = (stream.Timeline().FrameAt(102.5) - (102.5 - 100.03) * kRate) / kRate * 1000;
    if (told) {
      EXPECT_NEAR(offMs, 0, 0.05);
    } else {
      EXPECT_GT(offMs, 29) << "unannounced, the line only slews, a few parts per million";
    }
  }
}

TEST(WriteOnceStreamTest, ARestartBeginsAtFrameZeroWithTheLineToBePlacedAfresh) {
  RecordingSource source;
  WriteOnceStream stream(source, MixFormat{44100, 2, 2, 16, false});
  stream.Restart(0.04);
  std::vector<std::byte> buffer(441 * 4);
  ReadFor(stream, 0.0, 0.0, 0.5);
  stream.Write(441, buffer.data());
  ASSERT_TRUE(stream.Placed());
  stream.Restart(0.05);
  EXPECT_EQ(source.restartedAt, 44100);
  EXPECT_EQ(stream.WriteEnd(), 0);
  EXPECT_FALSE(stream.Timeline().Started());
  stream.Write(441, buffer.data());
  EXPECT_EQ(source.reads.back(), (std::pair<std::int64_t, int>{0, 441}));
}

}  // namespace
