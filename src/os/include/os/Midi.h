// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output: a table of devices opened by number, short messages, result codes and texts.
//
// Device MIDI_MAPPER is the built-in synthesizer; devices 0..midiOutGetNumDevs()-1 are the
// MIDI output ports of the system. Opening a device calls back MOM_OPEN, closing it MOM_CLOSE,
// on the calling thread before the call returns. Closing a device first turns off the notes
// that were left sounding on it.
#pragma once

#include <cstddef>

#include "os/MidiCodes.h"
#include "os/Types.h"

using os::MMRESULT;

inline constexpr MMRESULT MMSYSERR_NOERROR = os::midi_result::kNoError;
inline constexpr MMRESULT MMSYSERR_ERROR = os::midi_result::kError;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = os::midi_result::kBadDeviceId;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = os::midi_result::kNotEnabled;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = os::midi_result::kAllocated;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = os::midi_result::kInvalidHandle;
inline constexpr MMRESULT MMSYSERR_NODRIVER = os::midi_result::kNoDriver;
inline constexpr MMRESULT MMSYSERR_NOMEM = os::midi_result::kNoMemory;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = os::midi_result::kNotSupported;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = os::midi_result::kBadErrorNumber;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = os::midi_result::kInvalidFlag;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = os::midi_result::kInvalidParameter;
inline constexpr MMRESULT MIDIERR_NOTREADY = os::midi_result::kNotReady;
inline constexpr MMRESULT MIDIERR_NODEVICE = os::midi_result::kNoDevice;

inline constexpr UINT MIDI_MAPPER = os::kMidiMapper;

inline constexpr DWORD CALLBACK_NULL = 0x00000;
inline constexpr DWORD CALLBACK_FUNCTION = 0x30000;

inline constexpr UINT MOM_OPEN = 0x3C7;
inline constexpr UINT MOM_CLOSE = 0x3C8;
inline constexpr UINT MOM_DONE = 0x3C9;
inline constexpr UINT MOM_POSITIONCB = 0x3CA;

// device handle, message number, instance data, first parameter, second parameter
using MidiOutCallbackProc = void (*)(HMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

UINT midiOutGetNumDevs();
// `callback` is a MidiOutCallbackProc passed as a number, as with CALLBACK_FUNCTION.
MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT midiOutClose(HMIDIOUT handle);
// Low byte the status, then the first and second data bytes.
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
// The same message, to sound at `dueTime`: a moment on the tick clock in microseconds
// (GetTickCount64() * 1000 is the moment of the call). A device that places what it plays in
// time, the built-in synthesizer, sounds it that long after its due moment as after any other
// message's, so that a send made a little late is not heard late; a port sends it at once.
MMRESULT midiOutTimedShortMsg(HMIDIOUT handle, DWORD message, ULONGLONG dueTime);
// How long after its due moment a timed message reaches the ear, in microseconds: the built-in
// synthesizer's latency to the speaker, which may grow a little on a machine that wakes the
// program late; 0 for a port, which sends at once. A sender that must be heard at a moment
// stamps its message that much earlier.
MMRESULT midiOutGetLatency(HMIDIOUT handle, ULONGLONG* microseconds);
// Copies the text of `result`, cut to fit and ended by a NUL, into `text`.
MMRESULT midiOutGetErrorTextA(MMRESULT result, char* text, UINT size);
