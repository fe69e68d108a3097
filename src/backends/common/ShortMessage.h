// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a packed short MIDI message, as backends hand them to a port or a synthesizer.
#pragma once

#include <cstddef>
#include <optional>

#include "os/MidiBackend.h"

namespace backends {

struct ShortMessage {
  os::BYTE bytes[3] = {0, 0, 0};
  std::size_t length = 0;  // 1, 2 or 3

  os::BYTE Status() const { return bytes[0]; }
  os::BYTE Kind() const { return bytes[0] & 0xF0; }
  os::BYTE Channel() const { return bytes[0] & 0x0F; }
  os::BYTE Data1() const { return bytes[1]; }
  os::BYTE Data2() const { return bytes[2]; }
};

// Low byte the status, then the data bytes that status takes; bytes beyond them are ignored.
// Nothing comes back for what is no complete short message: a missing status byte, the start
// or end of a system-exclusive message, an undefined status, or a data byte of 128 or more,
// which a receiver would take for the status of another message.
std::optional<ShortMessage> DecodeShortMessage(os::DWORD packed);

}  // namespace backends
