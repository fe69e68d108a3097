// SPDX-License-Identifier: GPL-3.0-or-later
// An in-process MIDI output for tests: it keeps every short message with its tick count, and
// can be told to fail.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/MidiBackend.h"

namespace headless {

struct RecordedMessage {
  os::DWORD tick;                              // GetTickCount when it was sent
  std::chrono::steady_clock::time_point time;  // the real moment, for measurements
  os::DWORD message;
  // The moment it was due, in microseconds on the tick clock: the moment it was sent, unless
  // it was sent with a due moment of its own.
  os::ULONGLONG due = 0;

  os::BYTE Status() const { return message & 0xFF; }
  os::BYTE Data1() const { return (message >> 8) & 0xFF; }
  os::BYTE Data2() const { return (message >> 16) & 0xFF; }
};

class RecordingMidiDevice : public std::enable_shared_from_this<RecordingMidiDevice> {
 public:
  // The name it has as a port: "client name:port name".
  explicit RecordingMidiDevice(std::string name = {}) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  os::MidiOpenResult Open();

  std::vector<RecordedMessage> Messages() const;
  std::size_t Count() const;
  bool IsOpen() const;
  int Opens() const;
  int Closes() const;

  void FailOpen(os::MMRESULT result);
  // Sends after the first `successes` fail with `result`.
  void FailSendsAfter(std::size_t successes, os::MMRESULT result);
  void FailClose(os::MMRESULT result);
  // How long after its due moment a timed message counts as heard (the built-in synthesizer's
  // latency); 0 at first, as for a port.
  void SetLatency(std::uint64_t microseconds) { latency_ = microseconds; }

 private:
  class Connection;
  os::MMRESULT Send(os::DWORD message, std::int64_t dueInMicroseconds = 0);
  os::MMRESULT Close();

  const std::string name_;
  mutable std::mutex mutex_;
  std::vector<RecordedMessage> messages_;
  bool open_ = false;
  int opens_ = 0;
  int closes_ = 0;
  os::MMRESULT openFailure_ = os::midi_result::kNoError;
  os::MMRESULT closeFailure_ = os::midi_result::kNoError;
  os::MMRESULT sendFailure_ = os::midi_result::kNoError;
  std::size_t sendsBeforeFailure_ = 0;
  std::size_t sends_ = 0;
  std::atomic<std::uint64_t> latency_{0};
};

// The devices of the headless MIDI layer: MIDI_MAPPER and the ports 0..N-1. With no mapper
// set, opening MIDI_MAPPER fails with MMSYSERR_NODRIVER.
void SetMidiMapper(std::shared_ptr<RecordingMidiDevice> device);
void SetMidiPorts(std::vector<std::shared_ptr<RecordingMidiDevice>> ports);

}  // namespace headless
