// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis that times what a sound server played: clicks found where they leave digital
// silence, and frames counted at the recording's own rate.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioRecording.h"

namespace {

using pendulix_tools::Recording;

// A stereo recording of `seconds` of exact silence, at `rate`.
Recording Silence(int rate, double seconds) {
  Recording recording{rate, 2, {}};
  recording.samples.assign(2 * static_cast<std::size_t>(seconds * rate), 0);
  return recording;
}

// A click from `frame` on: a slow rise from a single step, a decay, and a short run of exact
// zeros within it (a waveform crossing zero), on the right channel only when `right`.
void AddClick(Recording& recording, std::size_t frame, bool right = false) {
  for (std::size_t i = 0; i < recording.FramesIn(0.03); ++i) {
    const double envelope = std::min(1.0, static_cast<double>(i + 1) / 200) * std::exp(-static_cast<double>(i) / 300.0);
    const bool crossing = i >= 400 && i < 410;
    const auto value = static_cast<std::int16_t>(crossing ? 0 : std::max(1.0, 20000 * envelope));
    recording.samples[2 * (frame + i) + (right ? 1 : 0)] = value;
  }
}

TEST(AudioRecordingTest, ClicksBeginAtTheirFirstSampleOutOfSilenceAndAreTimedAtTheRecordingsRate) {
  for (const int rate : {48000, 44100}) {
    SCOPED_TRACE(rate);
    Recording recording = Silence(rate, 2.2);
    // Half a second apart at this rate, the second on the other side, the third a frame late.
    const std::vector<std::size_t> placed{1000, 1000 + static_cast<std::size_t>(rate) / 2, 1001 + static_cast<std::size_t>(rate)};
    for (std::size_t i = 0; i < placed.size(); ++i) AddClick(recording, placed[i], i == 1);
    EXPECT_EQ(pendulix_tools::FindClicks(recording), placed);
    EXPECT_DOUBLE_EQ(recording.Milliseconds(static_cast<double>(placed[1] - placed[0])), 500);
    EXPECT_NEAR(recording.Milliseconds(static_cast<double>(placed[2] - placed[1])), 500 + 1000.0 / rate, 1e-9);
  }
}

TEST(AudioRecordingTest, ClicksCloserThanTheQuietTimeAreOneSound) {
  Recording recording = Silence(44100, 1);
  AddClick(recording, 100);
  AddClick(recording, 100 + recording.FramesIn(0.03) + recording.FramesIn(0.01));
  EXPECT_EQ(pendulix_tools::FindClicks(recording, 0.05).size(), 1u);
  EXPECT_EQ(pendulix_tools::FindClicks(recording, 0.005).size(), 2u);
}

}  // namespace
