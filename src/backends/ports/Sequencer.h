// SPDX-License-Identifier: GPL-3.0-or-later
// The sequencer's MIDI output ports as the ports backend uses them: listing them, and
// connecting a client of our own to one. Behind an interface, so that tests can stand in for
// a sequencer that comes and goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/MidiBackend.h"

namespace ports {

// An output port: its name, "client name:port name", which stays when its device is plugged
// in again, and its address, "client:port", which may not.
struct PortEntry {
  std::string name;
  std::string address;
  bool operator==(const PortEntry&) const = default;
};

// A connection to one port; it goes with the object.
class PortLink {
 public:
  virtual ~PortLink() = default;
  virtual os::MMRESULT Send(os::DWORD message) = 0;
};

class Sequencer {
 public:
  virtual ~Sequencer() = default;
  // The output ports in the order of their device numbers.
  virtual std::vector<PortEntry> OutputPorts() = 0;
  // A new connection to the port that OutputPorts lists at `index` now; null when none can
  // be made.
  virtual std::unique_ptr<PortLink> Connect(unsigned index) = 0;
};

// RtMidi names a port by its names and its address: "Midi Through:Midi Through Port-0 14:0".
PortEntry PortEntryFromRtMidiName(const std::string& rtMidiName);

// Ports named by the system, in its order, each addressed by its number: a name that comes
// again is told apart by its count, "USB MIDI (2)".
std::vector<PortEntry> NumberedPortEntries(const std::vector<std::string>& names);

}  // namespace ports
