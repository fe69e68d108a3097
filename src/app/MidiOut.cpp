// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiOut.h"

#include "vcl/TypInfo.h"

#include <array>
#include <cstring>

namespace {
// Holds one MIDI output device as a component and sends it note messages. Opening, closing and
// sending each leave their result in FResult and pass it to CheckResult, which either tells
// OnError or raises EMidiOutError. What the device reports comes back through MidiOutCallback and
// goes on to the matching event. The class descriptions at the end let a form description create
// the component and set its properties by name.
constexpr Cardinal PackShortMessage(Byte status, Byte first, Byte second) {
  return status + first * 0x100u + second * 0x10000u;
}
}  // namespace

TMidiOut::TMidiOut(TComponent* AOwner) : TComponent(AOwner) { FNumDevs = midiOutGetNumDevs(); }

void TMidiOut::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // Cleared before the close, so that its MOM_CLOSE finds no OnClosed to call and a failed close
  // raises instead of going to OnError.
  ClearEvents();
  CloseDevice();
}

TMidiOut::~TMidiOut() {
  // A device is still open here only when the close in BeforeDestruction raised, or when the
  // component was deleted without Free; it goes all the same, silently.
  ClearEvents();
  if (FHandle) midiOutClose(FHandle);
}

void TMidiOut::ClearEvents() {
  OnOpened = nullptr;
  OnClosed = nullptr;
  OnDone = nullptr;
  OnPositionCB = nullptr;
  OnError = nullptr;
}

void TMidiOut::OpenDevice(Cardinal DeviceNumber) {
  // The open overwrites FHandle, so a device still held has to go first. If that close raises,
  // nothing new is opened.
  if (FHandle) CloseDevice();
  FResult = midiOutOpen(&FHandle, DeviceNumber, reinterpret_cast<DWORD_PTR>(&MidiOutCallback),
                        reinterpret_cast<DWORD_PTR>(static_cast<TObject*>(this)), CALLBACK_FUNCTION);
  CheckResult();
}

void TMidiOut::CloseDevice() {
  if (!FHandle) return;
  FResult = midiOutClose(FHandle);
  CheckResult();
  // Reached after a failed close too when OnError is set, as CheckResult then returns; without a
  // handler the raise leaves FHandle as it was.
  FHandle = HMIDIOUT{};
}

std::string TMidiOut::GetErrorText() {
  std::array<char, 256> buffer{};
  // Takes the failure's code from FResult and puts the lookup's own result in its place, so the
  // code can't be read afterwards.
  FResult = midiOutGetErrorTextA(FResult, buffer.data(), buffer.size());
  CheckResult();
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

void TMidiOut::SendShortMsg(Cardinal Message, ULONGLONG DueTime) {
  // A due time of 0 means no set moment: the message goes out untimed.
  FResult = DueTime == 0 ? midiOutShortMsg(FHandle, Message) : midiOutTimedShortMsg(FHandle, Message, DueTime);
  CheckResult();
}

void TMidiOut::SetActive(bool Value) {
  if (Value) {
    OpenDevice(DefaultDevice);
  } else if (FHandle) {
    CloseDevice();
  }
}

void TMidiOut::CheckResult() {
  if (FResult == MMSYSERR_NOERROR) return;
  // With a handler set the caller carries on after the failure as if the call had returned
  // normally.
  if (OnError) {
    OnError(this);
    return;
  }
  throw EMidiOutError(GetErrorText());
}

void TMidiOut::NoteOn(Byte Channel, Byte Note, Byte Velocity, ULONGLONG DueTime) {
  // The channel goes into the status byte's low four bits: channel 9, note 37 at velocity 127
  // gives status 0x99 and the message 0x7F2599.
  SendShortMsg(PackShortMessage(0x90 + (Channel & 0x0F), Note, Velocity), DueTime);
}

ULONGLONG TMidiOut::Latency() const {
  ULONGLONG latency = 0;
  // Stays 0 with no device open. The call's result bypasses FResult and CheckResult, so asking
  // neither raises nor reaches OnError.
  if (FHandle) midiOutGetLatency(FHandle, &latency);
  return latency;
}

void TMidiOut::NoteOff(Byte Channel, Byte Note, Byte Velocity) {
  SendShortMsg(PackShortMessage(0x80 + (Channel & 0x0F), Note, Velocity));
}

void MidiOutCallback(HMIDIOUT, UINT Message, DWORD_PTR Instance, DWORD_PTR Param1, DWORD_PTR) {
  // OpenDevice passed the pointer as a TObject*, so it must be turned back into that same type
  // before the cast down.
  auto* component = dynamic_cast<TMidiOut*>(reinterpret_cast<TObject*>(Instance));
  if (!component) return;
  switch (Message) {
    case MOM_OPEN:
      if (component->OnOpened) component->OnOpened(component);
      break;
    case MOM_CLOSE:
      if (component->OnClosed) component->OnClosed(component);
      break;
    case MOM_DONE:
      if (component->OnDone) component->OnDone(component, Param1);
      break;
    case MOM_POSITIONCB:
      if (component->OnPositionCB) component->OnPositionCB(component);
      break;
    default:
      break;
  }
}

const TClassInfo& TMidiOut::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TMidiOut, TComponent>("TMidiOut", [](auto& p) {
    // MIDI_MAPPER is -1 as an unsigned number, the same device that the main form takes when its
    // settings name none.
    p.Property("DefaultDevice", &TMidiOut::DefaultDevice).Default(MIDI_MAPPER);
    p.Property("OnOpened", &TMidiOut::OnOpened);
    p.Property("OnClosed", &TMidiOut::OnClosed);
    p.Property("OnDone", &TMidiOut::OnDone);
    p.Property("OnPositionCB", &TMidiOut::OnPositionCB);
    p.Property("OnError", &TMidiOut::OnError);
  });
  return info;
}

const TClassInfo& TMidiOut::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TMOInterface::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TMOInterface, TMidiOut>("TMOInterface", [](auto&) {});
  return info;
}

const TClassInfo& TMOInterface::ClassInfo() const { return StaticClassInfo(); }
