// SPDX-License-Identifier: GPL-3.0-or-later
// The ports backend on Windows: the system's MIDI output devices through winmm, devices
// 0..N-1 and then the system's MIDI mapper (with the GS wavetable synthesizer behind it), each
// kept by its name once open.
//
// Implements (os/MidiBackend.h): CountPorts, OpenPort, PortNames.
//
// Carries, for the system below it:
// - devices that come and go (a USB synthesizer unplugged): an open port is kept by its name
//   and opened anew wherever winmm numbers it now, by a keeper thread (KeptPort);
// - no MIDI device at all (wine, a server without sound): zero ports, no failure.
#include <memory>
#include <string>
#include <vector>

#include "backends/ports/KeptPort.h"
#include "backends/ports/win32/WinmmSequencer.h"
#include "os/MidiBackend.h"

namespace os::midi_backend {

UINT CountPorts() { return static_cast<UINT>(ports::WinmmSequencer(ports::SystemWinmm()).OutputPorts().size()); }

std::vector<std::string> PortNames() {
  std::vector<std::string> names;
  for (const ports::PortEntry& port : ports::WinmmSequencer(ports::SystemWinmm()).OutputPorts()) names.push_back(port.name);
  return names;
}

MidiOpenResult OpenPort(UINT port) {
  auto sequencer = std::make_unique<ports::WinmmSequencer>(ports::SystemWinmm());
  const std::vector<ports::PortEntry> entries = sequencer->OutputPorts();
  if (port >= entries.size()) return {midi_result::kBadDeviceId, nullptr};
  auto link = sequencer->Connect(port);
  if (!link) return {midi_result::kAllocated, nullptr};
  return {midi_result::kNoError, std::make_unique<ports::KeptPort>(std::move(sequencer), std::move(link), entries[port])};
}

}  // namespace os::midi_backend
