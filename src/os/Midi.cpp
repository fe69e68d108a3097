// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Midi.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "os/MidiBackend.h"
#include "os/Clock.h"

namespace {

struct Callback {
  DWORD_PTR procedure = 0;
  DWORD flags = CALLBACK_NULL;
  DWORD_PTR instance = 0;

  void Call(HMIDIOUT handle, UINT message) const {
    if (flags != CALLBACK_FUNCTION || procedure == 0) return;
    reinterpret_cast<MidiOutCallbackProc>(procedure)(handle, message, instance, 0, 0);
  }
};

// The notes a device was told to start and not yet told to stop, so that closing it can stop
// them: a note left on would sound on an external synthesizer until it is switched off.
class SoundingNotes {
 public:
  void Follow(DWORD message) {
    const BYTE status = message & 0xFF, note = (message >> 8) & 0x7F, velocity = (message >> 16) & 0x7F;
    const std::size_t key = (status & 0x0Fu) * 128u + note;
    std::lock_guard lock(mutex_);
    if ((status & 0xF0) == 0x90 && velocity > 0) {
      on_.set(key);
    } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
      on_.reset(key);
    } else if (status == 0xFF) {  // System Reset
      on_.reset();
    }
  }

  // The note-offs that stop what still sounds; afterwards nothing counts as sounding.
  std::vector<DWORD> TakeNoteOffs() {
    std::lock_guard lock(mutex_);
    std::vector<DWORD> offs;
    for (std::size_t key = 0; key < on_.size(); ++key)
      if (on_.test(key)) offs.push_back(0x80u | static_cast<DWORD>(key / 128) | static_cast<DWORD>(key % 128) << 8);
    on_.reset();
    return offs;
  }

 private:
  std::mutex mutex_;
  std::bitset<16 * 128> on_;
};

struct OpenDevice {
  // Shared so that a send in progress keeps the connection alive through a close.
  std::shared_ptr<os::MidiConnection> connection;
  Callback callback;
  std::shared_ptr<SoundingNotes> sounding;
};

std::mutex tableMutex;
std::map<std::uintptr_t, OpenDevice> openDevices;
std::uintptr_t lastHandle = 0;

bool Find(HMIDIOUT handle, OpenDevice& found) {
  std::lock_guard lock(tableMutex);
  auto it = openDevices.find(handle.value);
  if (it == openDevices.end()) return false;
  found = it->second;
  return true;
}

const char* TextOf(MMRESULT result) {
  switch (result) {
    case MMSYSERR_NOERROR: return "The MIDI operation succeeded.";
    case MMSYSERR_ERROR: return "The MIDI output device reported an unexpected failure.";
    case MMSYSERR_BADDEVICEID: return "There is no MIDI output device with that number.";
    case MMSYSERR_NOTENABLED: return "The MIDI output device is not enabled.";
    case MMSYSERR_ALLOCATED: return "The MIDI output device is in use by another program.";
    case MMSYSERR_INVALHANDLE: return "No MIDI output device is open.";
    case MMSYSERR_NODRIVER: return "No driver is available for the MIDI output device.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the MIDI output device.";
    case MMSYSERR_NOTSUPPORTED: return "The MIDI output device does not support this operation.";
    case MMSYSERR_BADERRNUM: return "The MIDI error code is unknown.";
    case MMSYSERR_INVALFLAG: return "A MIDI output flag is not valid.";
    case MMSYSERR_INVALPARAM: return "A MIDI output parameter is not valid.";
    case MIDIERR_NOTREADY: return "The MIDI output device is not ready; try again later.";
    case MIDIERR_NODEVICE: return "The MIDI output device is no longer present.";
    default: return nullptr;
  }
}

}  // namespace

UINT midiOutGetNumDevs() { return os::midi_backend::CountPorts(); }

MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = HMIDIOUT{};
  if (flags != CALLBACK_NULL && flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  os::MidiOpenResult opened;
  if (deviceId == MIDI_MAPPER) {
    opened = os::midi_backend::OpenMapper();
  } else if (deviceId >= os::midi_backend::CountPorts()) {
    return MMSYSERR_BADDEVICEID;
  } else {
    opened = os::midi_backend::OpenPort(deviceId);
  }
  if (opened.result != MMSYSERR_NOERROR) return opened.result;
  if (!opened.connection) return MMSYSERR_ERROR;
  const Callback openedCallback{callback, flags, instance};
  {
    std::lock_guard lock(tableMutex);
    *handle = HMIDIOUT{++lastHandle};
    openDevices[handle->value] =
        OpenDevice{std::move(opened.connection), openedCallback, std::make_shared<SoundingNotes>()};
  }
  openedCallback.Call(*handle, MOM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  OpenDevice device;
  if (!Find(handle, device)) return MMSYSERR_INVALHANDLE;
  // A device that no longer takes messages cannot be asked to stop its notes; its close says
  // how it went.
  for (const DWORD noteOff : device.sounding->TakeNoteOffs()) device.connection->Send(noteOff);
  // A close that fails leaves the device open, so that a later close can try again.
  const MMRESULT result = device.connection->Close();
  if (result != MMSYSERR_NOERROR) return result;
  {
    std::lock_guard lock(tableMutex);
    openDevices.erase(handle.value);
  }
  device.callback.Call(handle, MOM_CLOSE);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) {
  OpenDevice device;
  if (!Find(handle, device)) return MMSYSERR_INVALHANDLE;
  const MMRESULT result = device.connection->Send(message);
  if (result == MMSYSERR_NOERROR) device.sounding->Follow(message);
  return result;
}

MMRESULT midiOutTimedShortMsg(HMIDIOUT handle, DWORD message, ULONGLONG dueTime) {
  OpenDevice device;
  if (!Find(handle, device)) return MMSYSERR_INVALHANDLE;
  // Handed on as a distance from now, so that the device needs no clock of ours.
  const auto dueIn = static_cast<std::int64_t>(dueTime - os::CurrentClock().NowUs());
  const MMRESULT result = device.connection->SendAt(message, dueIn);
  if (result == MMSYSERR_NOERROR) device.sounding->Follow(message);
  return result;
}

MMRESULT midiOutGetLatency(HMIDIOUT handle, ULONGLONG* microseconds) {
  if (!microseconds) return MMSYSERR_INVALPARAM;
  *microseconds = 0;
  OpenDevice device;
  if (!Find(handle, device)) return MMSYSERR_INVALHANDLE;
  *microseconds = device.connection->LatencyMicroseconds();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetErrorTextA(MMRESULT result, char* text, UINT size) {
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  const char* message = TextOf(result);
  if (!message) {
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
  }
  const std::size_t length = std::min<std::size_t>(std::strlen(message), size - 1);
  std::memcpy(text, message, length);
  text[length] = '\0';
  return MMSYSERR_NOERROR;
}
