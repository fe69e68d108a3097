// SPDX-License-Identifier: GPL-3.0-or-later
// The device layer under the MIDI component: numbering, handles, callbacks and error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/RecordingMidi.h"
#include "backends/headless/VirtualClock.h"
#include "os/Midi.h"
#include "os/MidiPorts.h"

namespace {

using headless::RecordingMidiDevice;

// Record has no object to write to, as its address is handed over as a bare number, so what it
// receives goes here. SetUp empties the list, which keeps one test's callbacks out of the next.
std::vector<std::pair<UINT, DWORD_PTR>> callbacks;
void Record(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  callbacks.emplace_back(message, instance);
}

// Puts two recording devices in place as ports 0 and 1 and leaves the mapper out. The port list
// and the mapper are set through free functions and don't end with the fixture, so TearDown has to
// reset both.
class MidiLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callbacks.clear();
    headless::SetMidiPorts({first, second});
  }
  void TearDown() override {
    headless::SetMidiPorts({});
    headless::SetMidiMapper(nullptr);
  }
  std::shared_ptr<RecordingMidiDevice> first = std::make_shared<RecordingMidiDevice>();
  std::shared_ptr<RecordingMidiDevice> second = std::make_shared<RecordingMidiDevice>();
};

TEST_F(MidiLayerTest, PortsAreNumberedFromZero) {
  EXPECT_EQ(midiOutGetNumDevs(), 2u);
  HMIDIOUT handle;
  ASSERT_EQ(midiOutOpen(&handle, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // A short message is packed from the low byte up: 0x99 is note-on for channel 9, 0x25 is note 37
  // and 0x7F is velocity 127.
  EXPECT_EQ(midiOutShortMsg(handle, 0x7F2599), MMSYSERR_NOERROR);
  EXPECT_EQ(second->Count(), 1u);
  EXPECT_EQ(first->Count(), 0u);
  EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
}

TEST_F(MidiLayerTest, OpenFailuresLeaveNoHandle) {
  // Starts as a non-null handle, so finding it null after the failed open shows that midiOutOpen
  // cleared it.
  HMIDIOUT handle{99};
  // The two ports are 0 and 1, which makes 2 the first number out of range.
  EXPECT_EQ(midiOutOpen(&handle, 2, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_FALSE(handle);
  // With no mapper installed this is reported as a missing driver, not as a bad device number.
  EXPECT_EQ(midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(midiOutOpen(&handle, 0, 0, 0, 0x12345), MMSYSERR_INVALFLAG);
  first->FailOpen(MIDIERR_NOTREADY);
  EXPECT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MIDIERR_NOTREADY);
  EXPECT_FALSE(handle);
  EXPECT_TRUE(callbacks.empty());
}

TEST_F(MidiLayerTest, OpenAndCloseCallBackWithTheInstanceData) {
  HMIDIOUT handle;
  // The cast hides the function's type from the compiler: Record must keep the exact signature
  // that the device layer calls.
  const auto callback = reinterpret_cast<DWORD_PTR>(&Record);
  ASSERT_EQ(midiOutOpen(&handle, 0, callback, 42, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
  // The close call isn't given the 42, so the layer has to remember it from the open.
  EXPECT_EQ(callbacks, (std::vector<std::pair<UINT, DWORD_PTR>>{{MOM_OPEN, 42}, {MOM_CLOSE, 42}}));
}

TEST_F(MidiLayerTest, ClosedOrUnknownHandlesAreInvalid) {
  HMIDIOUT handle;
  ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
  // The variable still holds its old value after the close; it is the layer that must know the
  // handle is no longer open.
  EXPECT_EQ(midiOutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutClose(handle), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutShortMsg(HMIDIOUT{}, 0x90), MMSYSERR_INVALHANDLE);
}

TEST_F(MidiLayerTest, ATimedMessageReachesTheDeviceWithItsDueMoment) {
  // The clock counts milliseconds and due moments count microseconds: 5'000 here is 5'000'000
  // there, and 4'985'000 lies 15 ms before it. Nothing moves the clock during the test, so the
  // untimed message's moment can be compared exactly.
  headless::ScopedVirtualClock clock{5'000};
  HMIDIOUT handle;
  ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // Due 15 ms ago, and a moment with a fraction of a millisecond ahead.
  ASSERT_EQ(midiOutTimedShortMsg(handle, 0x7F2599, 4'985'000), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutTimedShortMsg(handle, 0x7F2199, 5'000'667), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutShortMsg(handle, 0x2189), MMSYSERR_NOERROR);
  const auto sent = first->Messages();
  ASSERT_EQ(sent.size(), 3u);
  // A moment already past is handed on as it is, not raised to the present, and the 667
  // microseconds of the next one aren't rounded away.
  EXPECT_EQ(sent[0].due, 4'985'000u);
  EXPECT_EQ(sent[1].due, 5'000'667u);
  EXPECT_EQ(sent[2].due, 5'000'000u) << "an untimed message is due when sent";
  EXPECT_EQ(midiOutTimedShortMsg(HMIDIOUT{}, 0x90, 1), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
}

TEST_F(MidiLayerTest, ADeviceTellsHowLongAfterItsDueMomentATimedMessageIsHeard) {
  HMIDIOUT handle;
  ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // Not zero, so that the zero expected below must have been written by the call.
  ULONGLONG latency = 1;
  ASSERT_EQ(midiOutGetLatency(handle, &latency), MMSYSERR_NOERROR);
  EXPECT_EQ(latency, 0u) << "a port sends at once";
  first->SetLatency(26'300);
  ASSERT_EQ(midiOutGetLatency(handle, &latency), MMSYSERR_NOERROR);
  EXPECT_EQ(latency, 26'300u);
  EXPECT_EQ(midiOutGetLatency(handle, nullptr), MMSYSERR_INVALPARAM);
  ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutGetLatency(handle, &latency), MMSYSERR_INVALHANDLE);
  // A failed query writes too: the 26'300 from the earlier call is replaced by zero.
  EXPECT_EQ(latency, 0u);
}

// Closing must know which notes are on, by channel and note. Of the four started here, 33 and 40
// are ended by the test, which leaves 37 on channel 9 and 42 on channel 3 for the close to end.
TEST_F(MidiLayerTest, ClosingADeviceTurnsOffTheNotesLeftSounding) {
  HMIDIOUT handle;
  ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  midiOutShortMsg(handle, 0x7F2599);           // note 37 on, channel 9
  midiOutShortMsg(handle, 0x7F2199);           // note 33 on
  midiOutShortMsg(handle, 0x002189);           // note 33 off
  midiOutShortMsg(handle, 0x7F2890);           // note 40 on, channel 0
  midiOutShortMsg(handle, 0x002890);           // and off again by a note-on of velocity 0
  midiOutTimedShortMsg(handle, 0x402A93, 1);   // note 42 on, channel 3, timed
  const std::size_t before = first->Count();
  ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
  const auto sent = first->Messages();
  ASSERT_EQ(sent.size(), before + 2);
  std::vector<DWORD> offs{sent[before].message, sent[before + 1].message};
  // The order in which the close ends the notes is left open, so the messages are sorted before
  // they are compared.
  std::sort(offs.begin(), offs.end());
  // 0x002589 is status 0x89, note 37, velocity 0; 0x002A83 is status 0x83, note 42, velocity 0.
  EXPECT_EQ(offs, (std::vector<DWORD>{0x002589, 0x002A83}));
  EXPECT_EQ(first->Closes(), 1);

  // Nothing left on: the close sends nothing.
  ASSERT_EQ(midiOutOpen(&handle, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  midiOutShortMsg(handle, 0x7F2599);
  midiOutShortMsg(handle, 0xFF);  // System Reset stops everything
  const std::size_t reset = first->Count();
  ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
  // The reset also emptied the record of sounding notes; otherwise the close would send a note-off
  // for note 37.
  EXPECT_EQ(first->Count(), reset);
}

TEST_F(MidiLayerTest, PortsAreFoundByPartOfTheirNameAndListedAfterTheSynthesizer) {
  headless::SetMidiPorts({std::make_shared<RecordingMidiDevice>("Midi Through:Midi Through Port-0"),
                          std::make_shared<RecordingMidiDevice>("USB Synth:USB Synth MIDI 1"),
                          std::make_shared<RecordingMidiDevice>("FLUID Synth (4242):Synth input port (4242:0)")});
  // Letter case is ignored, and the lowest port wins when several match: "SYNTH" is in ports 1 and
  // 2 and gives 1. A part may run across the colon, as "gh:mi" does. An empty part matches
  // nothing, and a trailing space counts, so the last case fails.
  const struct {
    const char* part;
    std::optional<UINT> port;
  } cases[] = {
      {"usb synth", 1}, {"SYNTH", 1}, {"fluid", 2}, {"port-0", 0}, {"Midi Through:Midi Through Port-0", 0},
      {"gh:mi", 0},     {"", std::nullopt}, {"Keyboard", std::nullopt}, {"USB Synth:USB Synth MIDI 1 ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(os::FindMidiOutPort(c.part), c.port) << '"' << c.part << '"';
  EXPECT_EQ(os::MidiOutDeviceList(),
            "-1  built-in synthesizer\n"
            " 0  Midi Through:Midi Through Port-0\n"
            " 1  USB Synth:USB Synth MIDI 1\n"
            " 2  FLUID Synth (4242):Synth input port (4242:0)\n");

  headless::SetMidiPorts({});
  EXPECT_EQ(os::MidiOutDeviceList(), "-1  built-in synthesizer\n");
}

TEST_F(MidiLayerTest, ErrorTextsAreCutToTheBufferAndUnknownCodesFail) {
  char text[256];
  for (MMRESULT code : {MMSYSERR_ERROR, MMSYSERR_BADDEVICEID, MMSYSERR_INVALHANDLE,
                        MMSYSERR_NODRIVER, MIDIERR_NOTREADY}) {
    ASSERT_EQ(midiOutGetErrorTextA(code, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_GT(std::strlen(text), 10u) << code;
  }
  char small[8];
  ASSERT_EQ(midiOutGetErrorTextA(MMSYSERR_BADDEVICEID, small, sizeof small), MMSYSERR_NOERROR);
  // Eight bytes hold seven characters and the terminator. A text that had to be cut still counts
  // as success.
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_EQ(midiOutGetErrorTextA(4000, text, sizeof text), MMSYSERR_BADERRNUM);
  EXPECT_EQ(midiOutGetErrorTextA(MMSYSERR_ERROR, nullptr, 10), MMSYSERR_INVALPARAM);
}

}  // namespace
