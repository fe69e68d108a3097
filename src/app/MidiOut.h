// SPDX-License-Identifier: GPL-3.0-or-later
// TMidiOut: a component that drives one MIDI output device. It opens a device by number, sends
// packed short messages, closes the device, passes the device's callbacks on as events, and
// reports every failed device call to OnError or, without a handler, raises EMidiOutError.
#pragma once

#include <functional>
#include <string>

#include "os/Midi.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

class EMidiOutError : public Exception {
 public:
  using Exception::Exception;
};

// The component and the address of the MIDIHDR that the device has finished with; an
// address needs all of a pointer's bits.
using TDoneEvent = std::function<void(TObject* Sender, DWORD_PTR MidiHdr)>;

class TMidiOut : public TComponent {
 public:
  explicit TMidiOut(TComponent* AOwner);
  ~TMidiOut() override;
  // Clears the events, then closes the device; a failed close raises.
  void BeforeDestruction() override;

  void OpenDevice(Cardinal DeviceNumber);
  void CloseDevice();
  std::string GetErrorText();
  // DueTime 0 sends the message at once; any other is the moment it is due, in microseconds on
  // the tick clock (GetTickCount64() * 1000 is now), for a device that can place it in time.
  void SendShortMsg(Cardinal Message, ULONGLONG DueTime = 0);
  // True opens DefaultDevice, closing an open device first; False closes an open device.
  void SetActive(bool Value);
  void CheckResult();
  void NoteOff(Byte Channel, Byte Note, Byte Velocity);
  void NoteOn(Byte Channel, Byte Note, Byte Velocity, ULONGLONG DueTime = 0);
  // How long after its due moment a note sent with one is heard, in microseconds (0 with no
  // device open). Any thread may ask; it sets no result.
  ULONGLONG Latency() const;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;

  // Published.
  Cardinal DefaultDevice = MIDI_MAPPER;
  TNotifyEvent OnOpened;
  TNotifyEvent OnClosed;
  TDoneEvent OnDone;
  TNotifyEvent OnPositionCB;
  TNotifyEvent OnError;

  // The result of the last device call; 0 is success.
  MMRESULT FResult = MMSYSERR_NOERROR;
  // The number of output devices, counted once at creation.
  Cardinal FNumDevs = 0;
  // The open device; null when none is open.
  HMIDIOUT FHandle;

 private:
  void ClearEvents();
};

class TMOInterface : public TMidiOut {
 public:
  using TMidiOut::TMidiOut;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;
};

// The device layer's callback; the instance data is the component that opened the device.
void MidiOutCallback(HMIDIOUT Device, UINT Message, DWORD_PTR Instance, DWORD_PTR Param1,
                     DWORD_PTR Param2);
