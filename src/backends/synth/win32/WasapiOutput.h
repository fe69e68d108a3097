// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output on Windows: a shared-mode WASAPI stream on the default output device, in
// the mixer's own format and rate, on a thread of its own.
//
// Implements: the stream at the mixer's rate (the source restarts at it) and in its sample
// format (WriteInMixFormat); event-driven, the buffer kept full, so the thread wakes once a
// period of the mixer's, and at once when a message arrives (the waker); each message placed
// at its frame, beyond what has been written (WriteOnceStream), where the device clock's
// readings (IAudioClock, the frame heard and its performance-counter moment) put it, and put
// afresh when a wake-up finds the buffer run dry; silence
// before the first note, since a new stream may lose its first milliseconds; a device that
// goes away (AUDCLNT_E_DEVICE_INVALIDATED) or another default device ends the stream, and the
// output is opened anew by its keeper (AudioOutput). COM lives on the output's thread alone
// (its multithreaded apartment); the thread runs as a "Pro Audio" task.
// Lacks, beside the Linux outputs: rewriting what the mixer holds, so the latency reaches
// beyond the buffer (a few dozen milliseconds in all).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "backends/common/Waker.h"
#include "backends/synth/AudioOutput.h"

namespace synth {

class WasapiOutput final : public AudioDevice {
 public:
  // Null, with `problem` set, when no stream can be opened on the default device. Returns
  // within a few seconds, and at once, null, once `stop` holds.
  static std::unique_ptr<AudioDevice> Open(StreamSource& source, backends::Waker& waker, LossNotice lossNotice,
                                           const std::atomic<bool>& stop, std::string& problem);
  ~WasapiOutput() override;

  void Start() override;
  bool Lost() const override;
  bool NoticesLoss() const override { return true; }

  // What the output shares with its thread, defined beside them.
  struct Shared;

 private:
  explicit WasapiOutput(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace synth
