// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace pendulix_tools {

// Turns raw 16-bit audio into a Recording and measures it frame by frame. Magnitude folds the
// channels of a frame into the loudest, so a sound in one channel alone still counts, and the
// searches for sounds, onsets and bursts hear through it. They keep a running count of quiet
// frames that a loud one resets. Likeness compares waveforms instead, sliding one window along the
// recording.
int Recording::Magnitude(std::size_t frame) const {
  int largest = 0;
  for (int channel = 0; channel < channels; ++channel) {
    largest = std::max(largest, std::abs(static_cast<int>(samples[frame * channels + channel])));
  }
  return largest;
}

Recording ReadRawRecording(const std::string& path, int sampleRate, int channels) {
  Recording recording;
  recording.sampleRate = sampleRate;
  recording.channels = channels;
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
  // Dividing first drops an unfinished last frame: 10 bytes of stereo give 10 / 4 * 2 = 4 samples.
  recording.samples.resize(bytes.size() / frameBytes * channels);
  for (std::size_t i = 0; i < recording.samples.size(); ++i) {
    // Unsigned, a low byte of 0x80 or more has no sign bits to spill over the high byte: 0x80,
    // 0xFF give 0xFF80, which is -128.
    const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    recording.samples[i] = static_cast<std::int16_t>(low | (high << 8));
  }
  return recording;
}

Recording ChannelOf(const Recording& recording, int channel) {
  Recording one{recording.sampleRate, 1, {}};
  one.samples.reserve(recording.Frames());
  for (std::size_t frame = 0; frame < recording.Frames(); ++frame)
    one.samples.push_back(recording.samples[frame * static_cast<std::size_t>(recording.channels) + static_cast<std::size_t>(channel)]);
  return one;
}

std::vector<Sound> FindSounds(const Recording& recording, int threshold, std::size_t silenceFrames) {
  std::vector<Sound> sounds;
  std::size_t quiet = silenceFrames;  // the start of the recording counts as silence
  for (std::size_t frame = 0; frame < recording.Frames(); ++frame) {
    const int magnitude = recording.Magnitude(frame);
    if (magnitude <= threshold) {
      ++quiet;
      continue;
    }
    // With 3 silence frames and threshold 10, magnitudes 0 50 0 0 40 0 0 0 60 give two sounds: the
    // gap of 2 joins frames 1 to 4 into one with peak 50, and the gap of 3 lets another start at
    // frame 8.
    if (quiet >= silenceFrames || sounds.empty()) {
      sounds.push_back({frame, frame + 1, magnitude});
    } else {
      sounds.back().peak = std::max(sounds.back().peak, magnitude);
    }
    sounds.back().end = frame + 1;
    quiet = 0;
  }
  return sounds;
}

std::vector<std::size_t> FindClicks(const Recording& recording, double quietSeconds) {
  std::vector<std::size_t> clicks;
  for (const Sound& sound : FindSounds(recording, 0, recording.FramesIn(quietSeconds))) clicks.push_back(sound.onset);
  return clicks;
}

std::vector<double> FindOnsets(const Recording& recording, double fraction, std::size_t quietFrames,
                               std::size_t refractoryFrames) {
  int peak = 0;
  for (std::size_t frame = 0; frame < recording.Frames(); ++frame) peak = std::max(peak, recording.Magnitude(frame));
  std::vector<double> onsets;
  // In silence the threshold would be 0, which a magnitude of 0 reaches, and an onset would be
  // found.
  if (peak == 0) return onsets;
  const double threshold = fraction * peak;
  std::size_t quiet = quietFrames;  // the start of the recording counts as quiet
  std::optional<std::size_t> lastOnset;
  for (std::size_t frame = 0; frame < recording.Frames(); ++frame) {
    const int magnitude = recording.Magnitude(frame);
    if (magnitude < threshold) {
      ++quiet;
      continue;
    }
    // A crossing refused here still resets the quiet count below, so the next onset needs a new
    // quiet stretch.
    if (quiet >= quietFrames && (!lastOnset || frame - *lastOnset >= refractoryFrames)) {
      const double before = frame > 0 ? recording.Magnitude(frame - 1) : 0;
      // A rise from 200 to 800 at frame 100 crosses 500 halfway, at 99.5. Frame 0 rises from an
      // assumed 0, so its onset can be negative, down to just above -1.
      const double crossing = magnitude > before ? (threshold - before) / (magnitude - before) : 1;
      onsets.push_back(static_cast<double>(frame) - 1 + crossing);
      lastOnset = frame;
    }
    quiet = 0;
  }
  return onsets;
}

int CountBursts(const Recording& recording, const std::vector<std::size_t>& onsets, std::size_t quietFrames) {
  int bursts = 0;
  // An onset found by a threshold lies a little into its click's rise: the rise is no burst.
  const std::size_t rise = quietFrames / 4;
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    // The min keeps the unsigned subtraction from wrapping when an onset lies nearer to frame 0
    // than the rise.
    const std::size_t end = i + 1 < onsets.size() ? onsets[i + 1] - std::min(rise, onsets[i + 1]) : recording.Frames();
    int peak = 0;
    std::size_t frame = onsets[i];
    std::size_t quiet = 0;
    bool diedAway = false;
    for (; frame < end; ++frame) {
      const int magnitude = recording.Magnitude(frame);
      if (!diedAway) {
        peak = std::max(peak, magnitude);
        // For a peak of 20000, 199 is quiet and 200 is not. The peak stops growing once the click
        // has died away, so a burst is measured against the click alone.
        quiet = 100 * magnitude < peak ? quiet + 1 : 0;
        diedAway = quiet >= quietFrames;
      } else if (10 * magnitude > peak) {
        ++bursts;
        break;
      }
    }
  }
  return bursts;
}

namespace {

double Correlation(const Recording& recording, std::size_t first, std::size_t second, std::size_t frames) {
  frames = std::min(frames, recording.Frames() - std::max(first, second));
  auto mono = [&](std::size_t frame) {
    double sum = 0;
    for (int channel = 0; channel < recording.channels; ++channel) {
      sum += recording.samples[frame * recording.channels + channel];
    }
    return sum;
  };
  double product = 0, firstEnergy = 0, secondEnergy = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double a = mono(first + i), b = mono(second + i);
    product += a * b;
    firstEnergy += a * a;
    secondEnergy += b * b;
  }
  if (firstEnergy == 0 || secondEnergy == 0) return 0;
  return product / std::sqrt(firstEnergy * secondEnergy);
}

}  // namespace

double Likeness(const Recording& recording, std::size_t first, std::size_t second, std::size_t frames,
                std::size_t slack) {
  // Both windows open a little before their onsets, so that no part of either attack is cut.
  const std::size_t lead = std::min({slack, first, second});
  double best = -1;
  // Shifts count from 0 to stay unsigned: with a slack of 16, shift 16 leaves the second window in
  // place, and 0 and 32 move it 16 frames either way.
  for (std::size_t shift = 0; shift <= 2 * slack; ++shift) {
    if (second - lead + shift < slack) continue;
    const std::size_t secondStart = second - lead + shift - slack;
    best = std::max(best, Correlation(recording, first - lead, secondStart, frames + lead));
  }
  return best;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Ten values at 0.95 give ceil(9.5) = 10, the largest; a fraction of 0 is raised to rank 1, the
  // smallest.
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * values.size()));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::vector<HeardClick> HeardClicks(const Recording& side) {
  const auto onsets = FindClicks(side);
  std::vector<HeardClick> clicks;
  std::size_t likeFirst = 0;
  for (const std::size_t onset : onsets) {
    const bool like = clicks.empty() || Likeness(side, onsets.front(), onset, side.FramesIn(0.02)) > 0.95;
    likeFirst += like ? 1 : 0;
    clicks.push_back({side.Seconds(static_cast<double>(onset)), like});
  }
  if (2 * likeFirst > clicks.size())
    for (HeardClick& click : clicks) click.accent = !click.accent;
  return clicks;
}

}  // namespace pendulix_tools
