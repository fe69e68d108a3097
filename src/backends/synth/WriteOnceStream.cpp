// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/WriteOnceStream.h"

#include <algorithm>

namespace synth {
namespace {
constexpr double kCounterUnitsPerSecond = 1e7;
// The readings run steadily once those of this long lie this close to one line at the
// stream's rate: wine's move in whole periods of 10 ms, and fall a third behind as it starts.
constexpr double kSteadySeconds = 0.2;
constexpr double kSteadySpreadSeconds = 0.015;
}  // namespace

WriteOnceStream::WriteOnceStream(StreamSource& source, const MixFormat& format)
    : source_(source), format_(format), timeline_(format.sampleRate) {}

void WriteOnceStream::Restart(double latency) {
  source_.Restart(latency, format_.sampleRate);
  timeline_ = StreamTimeline(format_.sampleRate);
  steady_ = false;
  recent_.clear();
  writeEnd_ = 0;
}

bool WriteOnceStream::AddClockReading(const DeviceClockReading& reading) {
  if (reading.frequency == 0 || reading.readingTime > reading.counterNow) return false;
  // Whole seconds and the rest apart, so that a position of days is still exact to the frame.
  const std::uint64_t seconds = reading.position / reading.frequency;
  const std::uint64_t rest = reading.position % reading.frequency;
  const double frame = static_cast<double>(seconds) * format_.sampleRate +
                       static_cast<double>(rest) * format_.sampleRate / static_cast<double>(reading.frequency);
  // The counter's moment on the steady clock, whatever epoch each has.
  const double age = static_cast<double>(reading.counterNow - reading.readingTime) / kCounterUnitsPerSecond;
  const Reading taken{reading.steadyNow - age, frame};
  if (steady_ || (steady_ = Steady(taken))) timeline_.AddReport(taken.moment, taken.frame);
  return true;
}

bool WriteOnceStream::Steady(const Reading& reading) {
  recent_.push_back(reading);
  while (recent_.size() >= 2 && recent_[1].moment <= reading.moment - kSteadySeconds) recent_.pop_front();
  if (reading.moment - recent_.front().moment < kSteadySeconds) return false;
  double lowest = 0, highest = 0;
  for (const Reading& earlier : recent_) {
    const double off = earlier.frame - reading.frame - (earlier.moment - reading.moment) * format_.sampleRate;
    lowest = std::min(lowest, off);
    highest = std::max(highest, off);
  }
  if (highest - lowest > kSteadySpreadSeconds * format_.sampleRate) return false;
  recent_.clear();
  return true;
}

void WriteOnceStream::Write(int frames, std::byte* out) {
  if (frames <= 0) return;
  if (Placed()) source_.PlaceMessages(timeline_, writeEnd_);
  stereo_.resize(static_cast<std::size_t>(frames) * 2);
  source_.Read(writeEnd_, frames, stereo_.data());
  WriteInMixFormat(stereo_.data(), frames, format_, out);
  writeEnd_ += frames;
  source_.Forget(writeEnd_);
}

}  // namespace synth
