// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a packed short MIDI message, as backends hand them to a port or a synthesizer.
#pragma once

#include <cstddef>
#include <optional>

#include "os/MidiBackend.h"

namespace backends {

struct ShortMessage {
  BYTE bytes[3] = {0, 0, 0};
  std::size_t length = 0;  // 1, 2 or 3

  BYTE Status() const { return bytes[0]; }
  BYTE Kind() const { return bytes[0] & 0xF0; }
  BYTE Channel() const { return bytes[0] & 0x0F; }
  BYTE Data1() const { return bytes[1]; }
  BYTE Data2() const { return bytes[2]; }
};

// Low byte the status, then the data bytes that status takes; bytes beyond them are ignored.
// Nothing comes back for what is no complete short message: a missing status byte, the start
// or end of a system-exclusive message, an undefined status, or a data byte of 128 or more,
// which a receiver would take for the status of another message.
std::optional<ShortMessage> DecodeShortMessage(DWORD packed);

}  // namespace backends
