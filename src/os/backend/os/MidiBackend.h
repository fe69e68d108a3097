// SPDX-License-Identifier: GPL-3.0-or-later
// What the MIDI output layer asks of the backends linked into the program: the built-in
// synthesizer behind the mapper (kMidiMapper), and the system's MIDI output ports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/MidiCodes.h"

namespace os {

// One open MIDI output. Send may be called from any thread and must not wait for audio.
class MidiConnection {
 public:
  virtual ~MidiConnection() = default;
  virtual MMRESULT Send(DWORD message) = 0;
  // A message due `dueInMicroseconds` from now (negative: that long ago). An output that
  // cannot place messages in time sends it at once.
  virtual MMRESULT SendAt(DWORD message, std::int64_t /*dueInMicroseconds*/) { return Send(message); }
  // How long after its due moment a message sent with SendAt is heard, in microseconds; may
  // be asked from any thread while messages are sent.
  virtual std::uint64_t LatencyMicroseconds() const { return 0; }
  virtual MMRESULT Close() = 0;
};

// A connection, or the code of the failure and nothing else.
struct MidiOpenResult {
  MMRESULT result = midi_result::kNoError;
  std::unique_ptr<MidiConnection> connection;
};

namespace midi_backend {

// Provided by the synthesizer backend (the headless one in tests).
MidiOpenResult OpenMapper();

// Provided by the ports backend (the headless one in tests).
UINT CountPorts();
MidiOpenResult OpenPort(UINT port);
// The ports' names, "client name:port name", by number.
std::vector<std::string> PortNames();

}  // namespace midi_backend
}  // namespace os
