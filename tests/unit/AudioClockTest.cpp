// SPDX-License-Identifier: GPL-3.0-or-later
// Mapping moments on the steady clock to frames of the audio stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "backends/synth/AudioClock.h"

namespace {

using synth::AudioClock;

constexpr double kRate = 48000;
constexpr int kFrames = 480;  // 10 ms buffers

// Repeatable wander of the callbacks: mostly a fraction of a millisecond late, now and then
// several milliseconds, never early; the device itself takes frames at an exact rate.
class LateWakeUps {
 public:
  double Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    const double uniform = static_cast<double>(state_ >> 11) / 9007199254740992.0;
    return uniform < 0.02 ? 0.002 + 0.004 * uniform / 0.02 : 0.0005 * uniform;
  }

 private:
  std::uint64_t state_ = 42;
};

TEST(AudioClockTest, EvenMomentsGetEvenFramesThoughCallbacksWander) {
  AudioClock clock(kRate);
  LateWakeUps wander;
  const double period = kFrames / kRate;
  const double spacing = 0.25;  // a beat every 250 ms, from 3 s on, when the loop has settled
  double nextMoment = 3.0;
  std::vector<double> frames;
  for (int buffer = 0; buffer < 2000; ++buffer) {
    const double now = 100.0 + buffer * period + wander.Next();
    clock.StartBuffer(now, kFrames);
    // A moment is placed by the first callback after it.
    while (100.0 + nextMoment <= now) {
      frames.push_back(clock.FrameAt(100.0 + nextMoment + 0.025));
      nextMoment += spacing;
    }
  }
  ASSERT_GT(frames.size(), 60u);
  double worst = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    worst = std::max(worst, std::abs(frames[i] - frames[i - 1] - spacing * kRate));
  }
  // Placing each at its callback's buffer would be off by up to 6 ms (288 frames).
  EXPECT_LT(worst / kRate * 1000, 0.02) << "worst interval error in ms";
}

// A sound server takes a new stream's first buffers all at once, to fill its own, and only
// then one at a time as it plays them: the first callbacks come up to 30 ms before the
// timeline of the rest.
TEST(AudioClockTest, TheFirstBuffersTakenAtOnceDoNotShiftTheTimeline) {
  AudioClock clock(kRate);
  const double period = kFrames / kRate;
  std::vector<double> frames;
  double nextMoment = 0.5;
  for (int buffer = 0; buffer < 1000; ++buffer) {
    const double now = buffer < 4 ? 100.0 + 0.0001 * buffer : 100.0 + buffer * period;
    clock.StartBuffer(now, kFrames);
    while (100.0 + nextMoment <= now) {
      frames.push_back(clock.FrameAt(100.0 + nextMoment + 0.025));
      nextMoment += 0.5;
    }
  }
  ASSERT_GT(frames.size(), 15u);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_NEAR((frames[i] - frames[i - 1]) / kRate * 1000, 500, 0.02) << "interval " << i;
  }
}

TEST(AudioClockTest, LocksOntoADeviceOffItsNominalRateWithinSeconds) {
  for (double actualRate : {kRate * 1.03, kRate * 0.97, kRate * 1.0001}) {
    AudioClock clock(kRate);
    double now = 5.0;
    for (int buffer = 0; buffer < 300; ++buffer, now += kFrames / actualRate) {
      clock.StartBuffer(now, kFrames);
    }
    // Three seconds in: the stream frame due now is the one the device is about to take.
    EXPECT_NEAR(1 / clock.FramePeriod(), actualRate, actualRate * 5e-4);
    EXPECT_NEAR(clock.FrameAt(now - kFrames / actualRate), static_cast<double>(clock.BufferStart()),
                0.0005 * kRate)
        << actualRate;
  }
}

// The machine holds the audio thread up for 95 ms; the device plays on from its buffers, and
// the callbacks catch up one right after another.
TEST(AudioClockTest, AHeldUpAudioThreadHardlyMovesTheTimeline) {
  AudioClock clock(kRate);
  const double period = kFrames / kRate;
  std::vector<double> frames;
  double nextMoment = 3.0;
  double now = 0;
  for (int buffer = 0; buffer < 800; ++buffer) {
    const double due = 100.0 + buffer * period;
    if (buffer == 500) now = due + 0.095;
    now = std::max(due, now + 0.0011);
    clock.StartBuffer(now, kFrames);
    while (100.0 + nextMoment <= now) {
      frames.push_back(clock.FrameAt(100.0 + nextMoment + 0.025));
      nextMoment += 0.25;
    }
  }
  ASSERT_GT(frames.size(), 15u);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_NEAR((frames[i] - frames[i - 1]) / kRate * 1000, 250, 0.5) << "interval " << i;
  }
}

TEST(AudioClockTest, FollowsADeviceThatMovedWithinAFifthOfASecond) {
  const double period = kFrames / kRate;
  for (double jump : {0.040, -0.030}) {
    AudioClock clock(kRate);
    double now = 0;
    for (int buffer = 0; buffer < 600; ++buffer) {
      now = 100.0 + buffer * period + (buffer >= 400 ? jump : 0);
      clock.StartBuffer(now, kFrames);
    }
    // 200 callbacks after the jump, a moment maps to the frame the device then plays.
    EXPECT_NEAR(clock.FrameAt(now), static_cast<double>(clock.BufferStart()), 0.001 * kRate) << jump;
  }
}

TEST(AudioClockTest, StartsAfreshAfterTheStreamStalls) {
  AudioClock clock(kRate);
  const double period = kFrames / kRate;
  double now = 7.0;
  for (int buffer = 0; buffer < 300; ++buffer, now += period) clock.StartBuffer(now, kFrames);
  now += 0.3;  // the device stopped taking frames for 300 ms
  clock.StartBuffer(now, kFrames);
  EXPECT_NEAR(clock.FrameAt(now), static_cast<double>(clock.BufferStart()), 1.0);
  EXPECT_EQ(clock.BufferStart(), 300 * kFrames);
}

}  // namespace
