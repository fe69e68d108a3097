// SPDX-License-Identifier: GPL-3.0-or-later
// The system's MIDI output ports as devices 0..N-1, through RtMidi on the ALSA sequencer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/Midi.h"
#include "os/MidiPorts.h"

namespace {

TEST(AlsaMidiPortsTest, DevicesAreTheSequencersOutputPortsAndNoSequencerMeansNone) {
  ::testing::internal::CaptureStderr();
  const UINT ports = midiOutGetNumDevs();
  const std::string said = ::testing::internal::GetCapturedStderr();
  HMIDIOUT port{5};
  EXPECT_EQ(midiOutOpen(&port, ports, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_FALSE(port);
  EXPECT_EQ(os::MidiOutPortNames().size(), ports);
  if (!std::filesystem::exists("/dev/snd/seq")) {
    EXPECT_EQ(ports, 0u) << "without a sequencer there are no ports, and no failure either";
    EXPECT_EQ(said, "") << "nor a word about it";
    EXPECT_EQ(os::MidiOutDeviceList(), "-1  built-in synthesizer\n") << "the built-in synthesizer all the same";
    return;
  }
  if (ports == 0) GTEST_SKIP() << "the sequencer offers no output port";
  ASSERT_EQ(midiOutOpen(&port, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(port, 0x7F2599), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(port, 0x002599), MMSYSERR_NOERROR);
  // Note 200 would reach the port as the status of another message.
  EXPECT_EQ(midiOutShortMsg(port, 0x7FC899), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midiOutClose(port), MMSYSERR_NOERROR);
}

}  // namespace
