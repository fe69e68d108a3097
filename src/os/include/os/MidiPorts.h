// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output ports by name. The system numbers its ports in the order their devices
// appeared, so a number can name another device after the next plugging in; a port's name,
// "client name:port name", stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Types.h"

namespace os {

// The name of each MIDI output port, by device number.
std::vector<std::string> MidiOutPortNames();

// The device number of the first port whose name contains `namePart`, without regard to the
// case of A..Z; nullopt when `namePart` is empty or no port's name contains it.
std::optional<UINT> FindMidiOutPort(std::string_view namePart);

// A line for each MIDI output device that can be chosen by number: the built-in synthesizer
// as -1, then every port with its device number and name.
std::string MidiOutDeviceList();

}  // namespace os
