// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/ports/win32/WinmmSequencer.h"

#include <string>

namespace ports {
namespace {

std::string Utf8Of(const WCHAR* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

// The device's name, or empty when winmm does not say.
std::string DeviceName(const WinmmCalls& calls, UINT_PTR device) {
  MIDIOUTCAPSW caps{};
  if (calls.getDevCaps(device, &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
  caps.szPname[MAXPNAMELEN - 1] = L'\0';
  return Utf8Of(caps.szPname);
}

class WinmmLink final : public PortLink {
 public:
  WinmmLink(const WinmmCalls& calls, HMIDIOUT handle) : calls_(calls), handle_(handle) {}
  ~WinmmLink() override {
    // Notes and controllers the program left on are turned off first.
    calls_.reset(handle_);
    calls_.close(handle_);
  }
  os::MMRESULT Send(os::DWORD message) override { return calls_.shortMessage(handle_, message); }

 private:
  const WinmmCalls& calls_;
  const HMIDIOUT handle_;
};

constexpr const char* kMapperAddress = "mapper";

}  // namespace

const WinmmCalls& SystemWinmm() {
  static const WinmmCalls calls{&midiOutGetNumDevs, &midiOutGetDevCapsW, &midiOutOpen,
                                &midiOutShortMsg,   &midiOutReset,       &midiOutClose};
  return calls;
}

std::vector<PortEntry> WinmmSequencer::OutputPorts() {
  const UINT count = calls_.getNumDevs();
  std::vector<std::string> names;
  for (UINT device = 0; device < count; ++device) {
    std::string name = DeviceName(calls_, device);
    names.push_back(name.empty() ? "MIDI output " + std::to_string(device + 1) : std::move(name));
  }
  std::vector<PortEntry> entries = NumberedPortEntries(names);
  // The mapper leads to the devices: without any it is no port.
  if (count > 0) {
    const std::string mapper = DeviceName(calls_, MIDI_MAPPER);
    if (!mapper.empty()) entries.push_back({mapper, kMapperAddress});
  }
  return entries;
}

std::unique_ptr<PortLink> WinmmSequencer::Connect(unsigned index) {
  const std::vector<PortEntry> entries = OutputPorts();
  if (index >= entries.size()) return nullptr;
  const UINT device = entries[index].address == kMapperAddress ? MIDI_MAPPER : index;
  HMIDIOUT handle = nullptr;
  if (calls_.open(&handle, device, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR || !handle) return nullptr;
  return std::make_unique<WinmmLink>(calls_, handle);
}

}  // namespace ports
