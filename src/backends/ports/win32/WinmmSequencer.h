// SPDX-License-Identifier: GPL-3.0-or-later
// The system's MIDI output devices through winmm, as the ports backend's sequencer: devices
// 0..N-1 in midiOutGetNumDevs' order, named by midiOutGetDevCapsW in UTF-8 (a second device of
// the same name numbered "(2)", so that a name picks one), and after them the system's own MIDI
// mapper, which the built-in synthesizer stands for as MIDI_MAPPER. The winmm calls come as a
// table: the system's, or a test's devices.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <memory>

#include "backends/ports/Sequencer.h"

namespace ports {

struct WinmmCalls {
  UINT(WINAPI* getNumDevs)();
  MMRESULT(WINAPI* getDevCaps)(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT size);
  MMRESULT(WINAPI* open)(LPHMIDIOUT handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
  MMRESULT(WINAPI* shortMessage)(HMIDIOUT handle, DWORD message);
  MMRESULT(WINAPI* reset)(HMIDIOUT handle);
  MMRESULT(WINAPI* close)(HMIDIOUT handle);
};

// winmm's own.
const WinmmCalls& SystemWinmm();

class WinmmSequencer final : public Sequencer {
 public:
  explicit WinmmSequencer(const WinmmCalls& calls) : calls_(calls) {}

  std::vector<PortEntry> OutputPorts() override;
  // A connection through midiOutOpen; what it left sounding is reset as it goes.
  std::unique_ptr<PortLink> Connect(unsigned index) override;

 private:
  const WinmmCalls& calls_;
};

}  // namespace ports
