// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI ports on Windows: winmm's output devices as ports, over devices of the test's own
// that come and go, and the system's, of which wine has none.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "backends/ports/KeptPort.h"
#include "backends/ports/win32/WinmmSequencer.h"
#include "os/MidiBackend.h"
#include "support/Deadline.h"

namespace {

using namespace std::chrono_literals;
using ports::PortEntry;

constexpr DWORD kNoteOn = 0x7F2599;

// The test's devices: their names in winmm's order, and what each open handle was told.
struct Devices {
  std::mutex mutex;
  std::vector<std::wstring> names;
  std::wstring mapperName = L"Microsoft MIDI Mapper";
  std::vector<std::string> calls;  // "open 1", "send 1 7f2599", "reset 1", "close 1"
  int nextHandle = 1;
  std::vector<std::pair<int, UINT>> openHandles;  // handle, device

  static Devices& The() {
    static Devices devices;
    return devices;
  }
  void Reset(std::vector<std::wstring> deviceNames) {
    std::lock_guard lock(mutex);
    names = std::move(deviceNames);
    calls.clear();
    openHandles.clear();
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::string DeviceOf(HMIDIOUT handle) {
    for (const auto& [open, device] : openHandles)
      if (open == static_cast<int>(reinterpret_cast<INT_PTR>(handle)))
        return device == MIDI_MAPPER ? "mapper" : std::to_string(device);
    return "closed";
  }
};

UINT WINAPI GetNumDevs() {
  std::lock_guard lock(Devices::The().mutex);
  return static_cast<UINT>(Devices::The().names.size());
}
MMRESULT WINAPI GetDevCaps(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT size) {
  Devices& devices = Devices::The();
  std::lock_guard lock(devices.mutex);
  if (size < sizeof(MIDIOUTCAPSW)) return MMSYSERR_INVALPARAM;
  const std::wstring* name = device == MIDI_MAPPER ? &devices.mapperName
                             : device < devices.names.size() ? &devices.names[device]
                                                              : nullptr;
  if (!name) return MMSYSERR_BADDEVICEID;
  *caps = {};
  wcsncpy(caps->szPname, name->c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Open(LPHMIDIOUT handle, UINT device, DWORD_PTR, DWORD_PTR, DWORD flags) {
  Devices& devices = Devices::The();
  std::lock_guard lock(devices.mutex);
  if (flags != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
  if (device != MIDI_MAPPER && device >= devices.names.size()) return MMSYSERR_BADDEVICEID;
  const int opened = devices.nextHandle++;
  devices.openHandles.emplace_back(opened, device);
  *handle = reinterpret_cast<HMIDIOUT>(static_cast<INT_PTR>(opened));
  devices.calls.push_back("open " + devices.DeviceOf(*handle));
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI ShortMessage(HMIDIOUT handle, DWORD message) {
  Devices& devices = Devices::The();
  std::lock_guard lock(devices.mutex);
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(message));
  devices.calls.push_back("send " + devices.DeviceOf(handle) + " " + text);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI ResetDevice(HMIDIOUT handle) {
  Devices& devices = Devices::The();
  std::lock_guard lock(devices.mutex);
  devices.calls.push_back("reset " + devices.DeviceOf(handle));
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI CloseDevice(HMIDIOUT handle) {
  Devices& devices = Devices::The();
  std::lock_guard lock(devices.mutex);
  devices.calls.push_back("close " + devices.DeviceOf(handle));
  std::erase_if(devices.openHandles,
                [&](const auto& open) { return open.first == static_cast<int>(reinterpret_cast<INT_PTR>(handle)); });
  return MMSYSERR_NOERROR;
}

const ports::WinmmCalls kTestCalls{&GetNumDevs, &GetDevCaps, &Open, &ShortMessage, &ResetDevice, &CloseDevice};

TEST(WinmmPortsTest, DevicesAreNamedInUtf8InWinmmsOrderWithTheMapperLast) {
  Devices::The().Reset({L"Microsoft GS Wavetable Synth", L"Fl\u00fcgel MIDI \u266a", L"USB MIDI", L"USB MIDI"});
  ports::WinmmSequencer sequencer(kTestCalls);
  EXPECT_EQ(sequencer.OutputPorts(), (std::vector<PortEntry>{{"Microsoft GS Wavetable Synth", "0"},
                                                             {"Fl\xc3\xbcgel MIDI \xe2\x99\xaa", "1"},
                                                             {"USB MIDI", "2"},
                                                             {"USB MIDI (2)", "3"},
                                                             {"Microsoft MIDI Mapper", "mapper"}}));
}

TEST(WinmmPortsTest, NoDevicesAreNoPortsNotEvenTheMapper) {
  Devices::The().Reset({});
  ports::WinmmSequencer sequencer(kTestCalls);
  EXPECT_TRUE(sequencer.OutputPorts().empty());
  EXPECT_EQ(sequencer.Connect(0), nullptr);
  EXPECT_TRUE(Devices::The().Calls().empty());
}

TEST(WinmmPortsTest, AConnectionSendsToItsDeviceAndResetsItBeforeClosing) {
  Devices::The().Reset({L"Microsoft GS Wavetable Synth", L"USB MIDI"});
  ports::WinmmSequencer sequencer(kTestCalls);
  {
    auto usb = sequencer.Connect(1);
    auto mapper = sequencer.Connect(2);
    ASSERT_NE(usb, nullptr);
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(usb->Send(kNoteOn), os::midi_result::kNoError);
    EXPECT_EQ(mapper->Send(kNoteOn), os::midi_result::kNoError);
    EXPECT_EQ(sequencer.Connect(3), nullptr);
  }
  EXPECT_EQ(Devices::The().Calls(), (std::vector<std::string>{"open 1", "open mapper", "send 1 7f2599",
                                                              "send mapper 7f2599", "reset mapper", "close mapper",
                                                              "reset 1", "close 1"}));
}

TEST(WinmmPortsTest, AKeptPortFollowsItsDeviceThroughAnUnplugAndANewNumber) {
  Devices& devices = Devices::The();
  devices.Reset({L"Microsoft GS Wavetable Synth", L"USB MIDI"});
  auto sequencer = std::make_unique<ports::WinmmSequencer>(kTestCalls);
  const PortEntry usb = sequencer->OutputPorts()[1];
  auto link = sequencer->Connect(1);
  ::testing::internal::CaptureStderr();
  ports::KeptPort port(std::move(sequencer), std::move(link), usb, 10ms);
  {
    std::lock_guard lock(devices.mutex);
    devices.names = {L"Microsoft GS Wavetable Synth"};
  }
  pendulix_tests::WaitUntil([&] { return port.Send(kNoteOn) == os::midi_result::kNoDevice; }, 5s,
                            "the unplugged device's sends to fail");
  {
    std::lock_guard lock(devices.mutex);
    devices.names = {L"USB MIDI", L"Microsoft GS Wavetable Synth"};
  }
  pendulix_tests::WaitUntil([&] { return port.Send(kNoteOn) == os::midi_result::kNoError; }, 5s,
                            "the device plugged in again to be used");
  port.Close();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"USB MIDI\" is gone"), std::string::npos) << said;
  EXPECT_NE(said.find("\"USB MIDI\" is back"), std::string::npos) << said;
  const std::vector<std::string> calls = devices.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open 0"), 1) << "opened anew at its new number";
  EXPECT_EQ(calls.back(), "close 0");
}

// The system's own devices, as the program sees them: under wine there are none.
TEST(WinmmPortsTest, TheSystemsPortsAreItsDevicesAndTheMapper) {
  const UINT devices = midiOutGetNumDevs();
  const UINT ports = os::midi_backend::CountPorts();
  EXPECT_EQ(ports, devices == 0 ? 0u : devices + 1);
  EXPECT_EQ(os::midi_backend::PortNames().size(), ports);
  const os::MidiOpenResult beyond = os::midi_backend::OpenPort(ports);
  EXPECT_EQ(beyond.result, os::midi_result::kBadDeviceId);
  EXPECT_EQ(beyond.connection, nullptr);
}

}  // namespace
