// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/WriteOnceStream.h"

namespace synth {
namespace {
constexpr double kCounterUnitsPerSecond = 1e7;
}  // namespace

WriteOnceStream::WriteOnceStream(StreamSource& source, const MixFormat& format)
    : source_(source), format_(format), timeline_(format.sampleRate) {}

void WriteOnceStream::Restart(double latency) {
  source_.Restart(latency, format_.sampleRate);
  timeline_ = StreamTimeline(format_.sampleRate);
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
  timeline_.AddReport(reading.steadyNow - age, frame);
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
