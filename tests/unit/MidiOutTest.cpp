// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI output component over the headless device layer.
#include <gtest/gtest.h>

#include "MidiOut.h"
#include "backends/headless/RecordingMidi.h"

namespace {

using headless::RecordingMidiDevice;

// Sets up a mapper, one port and a component without an owner, whose open and close events are
// noted by name in the order they come. The devices must be in place before the component is
// created, since it counts them at that point.
class MidiOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::SetMidiMapper(mapper);
    headless::SetMidiPorts({port});
    midi = new TMidiOut(nullptr);
    midi->OnOpened = [this](TObject*) { events.push_back("opened"); };
    midi->OnClosed = [this](TObject*) { events.push_back("closed"); };
  }
  void TearDown() override {
    // A test that frees the component itself sets the pointer to null. Otherwise any close failure
    // a test asked for is lifted first, so that Free can close the device.
    if (midi) {
      port->FailClose(MMSYSERR_NOERROR);
      mapper->FailClose(MMSYSERR_NOERROR);
      midi->Free();
    }
    headless::SetMidiMapper(nullptr);
    headless::SetMidiPorts({});
  }

  std::shared_ptr<RecordingMidiDevice> mapper = std::make_shared<RecordingMidiDevice>();
  std::shared_ptr<RecordingMidiDevice> port = std::make_shared<RecordingMidiDevice>();
  TMidiOut* midi = nullptr;
  std::vector<std::string> events;
};

TEST_F(MidiOutTest, CreateCountsDevicesAndDefaultsToTheMapper) {
  EXPECT_EQ(midi->FNumDevs, 1u);
  // This is MIDI_MAPPER, minus one as an unsigned number. The mapper isn't part of the device
  // count above.
  EXPECT_EQ(midi->DefaultDevice, 0xFFFFFFFFu);
  EXPECT_FALSE(midi->FHandle);
  EXPECT_EQ(midi->FResult, 0u);
  EXPECT_EQ(mapper->Opens(), 0);
}

TEST_F(MidiOutTest, PacksNoteMessages) {
  struct Case {
    bool on;
    Byte channel, note, velocity;
    DWORD expected;
  };
  // The message is status, then note shifted by 8 bits, then velocity shifted by 16. Channel 25 is
  // 0x19, whose low four bits are 9, so the status is 0x99 again; note 200 goes out whole as 0xC8.
  const Case cases[] = {
      {true, 9, 37, 127, 0x7F2599},   // $99 $25 $7F
      {false, 9, 33, 0, 0x002189},    // $89 $21 $00
      {true, 25, 37, 127, 0x7F2599},  // channel masked to 4 bits
      {true, 9, 200, 127, 0x7FC899},  // note above 127 not masked
      {false, 0, 0, 255, 0xFF0080},   // velocity above 127 not masked
  };
  midi->SetActive(true);
  for (const Case& c : cases) {
    c.on ? midi->NoteOn(c.channel, c.note, c.velocity) : midi->NoteOff(c.channel, c.note, c.velocity);
  }
  const auto sent = mapper->Messages();
  ASSERT_EQ(sent.size(), std::size(cases));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].message, cases[i].expected) << "case " << i;
  }
}

TEST_F(MidiOutTest, OpensTheDefaultDeviceAndReopensOnSecondActivation) {
  midi->DefaultDevice = 0;
  midi->SetActive(true);
  EXPECT_TRUE(midi->FHandle);
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(events, (std::vector<std::string>{"opened"}));

  midi->SetActive(true);
  // The open device is closed before it is opened again, so no handle is left behind.
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed", "opened"}));
  EXPECT_EQ(port->Opens(), 2);
  EXPECT_EQ(port->Closes(), 1);
}

TEST_F(MidiOutTest, DeactivatingWithNothingOpenMakesNoDeviceCall) {
  // A marker that storing the result of a device call would overwrite.
  midi->FResult = 1234;
  midi->SetActive(false);
  EXPECT_EQ(midi->FResult, 1234u);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(port->Closes() + mapper->Closes(), 0);
}

TEST_F(MidiOutTest, FailureWithoutHandlerRaisesTheDeviceTextAlone) {
  char expected[256];
  midiOutGetErrorTextA(MMSYSERR_INVALHANDLE, expected, sizeof expected);
  try {
    midi->NoteOn(9, 37, 127);  // nothing open
    FAIL() << "no exception";
  } catch (const EMidiOutError& error) {
    EXPECT_EQ(error.Message(), expected);
  }
  // Looking up the text stores its own result in FResult, so the code of the failure is gone by
  // the time the exception is caught.
  EXPECT_EQ(midi->FResult, 0u) << "the text lookup succeeded";
}

TEST_F(MidiOutTest, FailureWithHandlerReportsTheCodeAndGoesOn) {
  MMRESULT seen = 0;
  midi->OnError = [&](TObject* sender) {
    EXPECT_EQ(sender, midi);
    // The handler is given just the sender and must read the code from FResult, which still holds
    // the failure at this point.
    seen = midi->FResult;
  };
  midi->DefaultDevice = 7;  // names no device
  EXPECT_NO_THROW(midi->SetActive(true));
  EXPECT_EQ(seen, MMSYSERR_BADDEVICEID);
  EXPECT_FALSE(midi->FHandle);

  // After the failed open the handle is null, so the next call fails in its own right and is
  // reported with a different code.
  EXPECT_NO_THROW(midi->NoteOn(9, 37, 127));
  EXPECT_EQ(seen, MMSYSERR_INVALHANDLE);
}

TEST_F(MidiOutTest, AFailingTextLookupTakesThePlaceOfTheException) {
  // The lookup for 4000 fails with MMSYSERR_BADERRNUM, and the text raised is the one for that
  // second failure.
  midi->FResult = 4000;  // a code the device layer has no text for
  char expected[256];
  midiOutGetErrorTextA(MMSYSERR_BADERRNUM, expected, sizeof expected);
  try {
    midi->CheckResult();
    FAIL() << "no exception";
  } catch (const EMidiOutError& error) {
    EXPECT_EQ(error.Message(), expected);
  }
}

TEST_F(MidiOutTest, FailedCloseWithoutHandlerKeepsTheHandleSoALaterCloseTriesAgain) {
  midi->SetActive(true);
  const HMIDIOUT handle = midi->FHandle;
  mapper->FailClose(MMSYSERR_ERROR);
  EXPECT_THROW(midi->CloseDevice(), EMidiOutError);
  // The exception leaves CloseDevice before the handle is cleared, so the device can still be
  // reached for another try.
  EXPECT_EQ(midi->FHandle, handle);

  mapper->FailClose(MMSYSERR_NOERROR);
  midi->CloseDevice();
  EXPECT_FALSE(midi->FHandle);
  EXPECT_FALSE(mapper->IsOpen());
}

TEST_F(MidiOutTest, FailedCloseWithHandlerClearsTheHandle) {
  midi->SetActive(true);
  int errors = 0;
  midi->OnError = [&](TObject*) { ++errors; };
  mapper->FailClose(MMSYSERR_ERROR);
  midi->CloseDevice();
  EXPECT_EQ(errors, 1);
  // With a handler the error is reported and CloseDevice runs on to clear the handle, although the
  // device refused to close.
  EXPECT_FALSE(midi->FHandle);
}

TEST_F(MidiOutTest, DestroyingWithAnOpenDeviceClosesItAndCallsNoEvent) {
  midi->SetActive(true);
  int errors = 0;
  midi->OnError = [&](TObject*) { ++errors; };
  events.clear();
  // The pointer is nulled before the call so that TearDown doesn't free the component a second
  // time. The handlers are still attached, which is what gives the empty event list its meaning.
  std::exchange(midi, nullptr)->Free();
  EXPECT_FALSE(mapper->IsOpen());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(errors, 0);
}

TEST_F(MidiOutTest, OwnerFreesItsComponentAndClosesTheDevice) {
  auto* owner = new TComponent(nullptr);
  auto* owned = new TMOInterface(owner);
  owned->SetActive(true);
  EXPECT_TRUE(mapper->IsOpen());
  owner->Free();
  EXPECT_FALSE(mapper->IsOpen());
}

TEST_F(MidiOutTest, CallbackActsOnlyForAMidiOutComponent) {
  int done = 0;
  DWORD_PTR header = 0;
  midi->OnDone = [&](TObject*, DWORD_PTR h) {
    ++done;
    header = h;
  };
  // The instance travels as a plain number, so the pointer is first turned into a TObject* to fix
  // which base address that number holds. The value after it, 0xABCD, reaches OnDone as the
  // header.
  MidiOutCallback(HMIDIOUT{}, MOM_DONE, reinterpret_cast<DWORD_PTR>(static_cast<TObject*>(midi)), 0xABCD, 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(header, 0xABCDu);

  // Three calls that must be ignored: no instance, an instance that is another kind of component,
  // and a message number the callback doesn't handle.
  MidiOutCallback(HMIDIOUT{}, MOM_OPEN, 0, 0, 0);
  TComponent foreign(nullptr);
  MidiOutCallback(HMIDIOUT{}, MOM_OPEN, reinterpret_cast<DWORD_PTR>(static_cast<TObject*>(&foreign)), 0, 0);
  MidiOutCallback(HMIDIOUT{}, 0x999, reinterpret_cast<DWORD_PTR>(static_cast<TObject*>(midi)), 0, 0);
  EXPECT_TRUE(events.empty());

  // A descendant of the component is accepted as well, and it arrives as the sender.
  auto* derived = new TMOInterface(nullptr);
  bool opened = false;
  derived->OnOpened = [&](TObject* sender) { opened = sender == derived; };
  MidiOutCallback(HMIDIOUT{}, MOM_OPEN, reinterpret_cast<DWORD_PTR>(static_cast<TObject*>(derived)), 0, 0);
  EXPECT_TRUE(opened);
  derived->Free();
}

}  // namespace
