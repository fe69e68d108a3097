// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimedRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace bench {
namespace {

// Small blocks: the server's report after each read is then close to the frames it reports on.
constexpr double kBlockSeconds = 0.005;

double SteadySeconds(std::chrono::steady_clock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

pa_simple* AsStream(void* stream) { return static_cast<pa_simple*>(stream); }

}  // namespace

TimedRecorder::TimedRecorder(std::string server, std::string source, int sampleRate, int channels)
    : server_(std::move(server)), source_(std::move(source)) {
  recording_.sampleRate = sampleRate;
  recording_.channels = channels;
}

TimedRecorder::~TimedRecorder() {
  Stop();
  if (stream_) pa_simple_free(AsStream(stream_));
}

bool TimedRecorder::Start() {
  const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(recording_.sampleRate),
                              static_cast<std::uint8_t>(recording_.channels)};
  const auto blockFrames = static_cast<std::uint32_t>(kBlockSeconds * recording_.sampleRate);
  const std::uint32_t blockBytes = blockFrames * static_cast<std::uint32_t>(recording_.channels) * 2;
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = blockBytes;
  int error = 0;
  stream_ = pa_simple_new(server_.c_str(), "heard", PA_STREAM_RECORD, source_.c_str(), "what is heard", &format, nullptr,
                          &attributes, &error);
  if (!stream_) {
    std::fprintf(stderr, "no recording from %s: %s\n", server_.c_str(), pa_strerror(error));
    return false;
  }
  thread_ = std::thread([this, blockFrames] {
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames) * recording_.channels);
    int error = 0;
    while (!stop_.load(std::memory_order_relaxed)) {
      if (pa_simple_read(AsStream(stream_), block.data(), block.size() * sizeof(std::int16_t), &error) < 0) break;
      const double now = SteadySeconds(std::chrono::steady_clock::now());
      const pa_usec_t latency = pa_simple_get_latency(AsStream(stream_), &error);
      recording_.samples.insert(recording_.samples.end(), block.begin(), block.end());
      const std::size_t frames = recording_.Frames();
      // The last frame read was played `latency` ago.
      if (latency != static_cast<pa_usec_t>(-1)) {
        origins_.push_back(now - static_cast<double>(latency) * 1e-6 -
                           static_cast<double>(frames - 1) / recording_.sampleRate);
      }
    }
  });
  return true;
}

void TimedRecorder::Stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (!thread_.joinable()) return;
  thread_.join();
  // One estimate a read; the median holds against a report that came late.
  std::sort(origins_.begin(), origins_.end());
  if (!origins_.empty()) origin_ = origins_[origins_.size() / 2];
}

std::chrono::steady_clock::time_point TimedRecorder::MomentOf(double frame) const {
  const double seconds = origin_ + frame / recording_.sampleRate;
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace bench
