// SPDX-License-Identifier: GPL-3.0-or-later
// The result codes of MIDI output and the built-in synthesizer's device number, under names of
// os's own: a platform header defines the usual MMSYSERR_ names as macros. os/Midi.h gives the
// application and the class library those names; the MIDI backends speak these.
#pragma once

#include "os/Vocabulary.h"

namespace os {

using MMRESULT = UINT;

namespace midi_result {

inline constexpr MMRESULT kNoError = 0;
inline constexpr MMRESULT kError = 1;
inline constexpr MMRESULT kBadDeviceId = 2;
inline constexpr MMRESULT kNotEnabled = 3;
inline constexpr MMRESULT kAllocated = 4;
inline constexpr MMRESULT kInvalidHandle = 5;
inline constexpr MMRESULT kNoDriver = 6;
inline constexpr MMRESULT kNoMemory = 7;
inline constexpr MMRESULT kNotSupported = 8;
inline constexpr MMRESULT kBadErrorNumber = 9;
inline constexpr MMRESULT kInvalidFlag = 10;
inline constexpr MMRESULT kInvalidParameter = 11;
inline constexpr MMRESULT kNotReady = 67;
inline constexpr MMRESULT kNoDevice = 68;

}  // namespace midi_result

// The device number of the built-in synthesizer.
inline constexpr UINT kMidiMapper = 0xFFFFFFFFu;

}  // namespace os
