// SPDX-License-Identifier: GPL-3.0-or-later
// What a sound server plays, recorded from a sink's monitor with the moment each frame was
// played: after every read the server says how long ago the last frame read was recorded, and
// the frames between two reads follow at the sample rate. A thread of the benchmark's own
// reads, in small blocks, from Start to Stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"

namespace bench {

class TimedRecorder {
 public:
  TimedRecorder(std::string server, std::string source, int sampleRate, int channels);
  ~TimedRecorder();

  TimedRecorder(const TimedRecorder&) = delete;
  TimedRecorder& operator=(const TimedRecorder&) = delete;

  // False, with the reason on stderr, when the server takes no recording.
  bool Start();
  void Stop();

  // What was recorded, once stopped.
  const pendulix_tools::Recording& Recording() const { return recording_; }
  // The moment `frame` of the recording was played, once stopped.
  std::chrono::steady_clock::time_point MomentOf(double frame) const;

 private:
  const std::string server_;
  const std::string source_;
  pendulix_tools::Recording recording_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  void* stream_ = nullptr;  // pa_simple*
  // Seconds on the steady clock at which frame 0 was played, one estimate a read.
  std::vector<double> origins_;
  double origin_ = 0;
};

}  // namespace bench
