// SPDX-License-Identifier: GPL-3.0-or-later
// The ports backend: the system's MIDI output ports, through RtMidi on the ALSA sequencer,
// devices 0..N-1, each kept by its name once open.
//
// Implements (os/MidiBackend.h): CountPorts, OpenPort, PortNames. Calls os for: the application's
// name, which its sequencer client and its lines on stderr go by (os/ApplicationIdentity.h).
//
// Carries, for the systems below it:
// - no sequencer device: RtMidi's constructor throws and ALSA prints every failed probe; the
//   sequencer is asked quietly first, and its absence means no ports (common/QuietAlsa.h);
// - ports that come and go (a USB synthesizer unplugged): an open port is kept by its name and
//   connected anew wherever the sequencer numbers it now, by a keeper thread (KeptPort).
#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/common/QuietAlsa.h"
#include "backends/common/ShortMessage.h"
#include "backends/ports/KeptPort.h"
#include "backends/ports/Sequencer.h"
#include "os/ApplicationIdentity.h"
#include "os/MidiBackend.h"

namespace {

// Whether the ALSA sequencer can be opened. Without one, both ALSA and RtMidi would print
// their failure on stderr each time the ports are counted; this asks quietly first.
bool HasSequencer() {
  snd_lib_error_set_handler(&backends::IgnoreAlsaError);
  snd_seq_t* sequencer = nullptr;
  const bool opened = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) == 0;
  if (opened) snd_seq_close(sequencer);
  snd_lib_error_set_handler(nullptr);
  return opened;
}

// One client of the ALSA sequencer. RtMidi reports what goes wrong to an error callback
// instead of printing it; the client keeps whether a call has failed, since a failed send
// only reaches that callback, as a warning, and would otherwise pass for a success.
class PortClient {
 public:
  // A machine without a sequencer has no ports; that is no failure.
  static std::unique_ptr<PortClient> Make() {
    if (!HasSequencer()) return nullptr;
    try {
      return std::unique_ptr<PortClient>(new PortClient());
    } catch (const RtMidiError&) {
      return nullptr;
    }
  }

  unsigned int CountPorts() {
    unsigned int count = 0;
    return Succeeds([&] { count = output_.getPortCount(); }) ? count : 0;
  }

  std::vector<ports::PortEntry> OutputPorts() {
    std::vector<ports::PortEntry> entries;
    const unsigned int count = CountPorts();
    for (unsigned int port = 0; port < count; ++port) {
      std::string name;
      if (!Succeeds([&] { name = output_.getPortName(port); })) return {};
      entries.push_back(ports::PortEntryFromRtMidiName(name));
    }
    return entries;
  }

  bool Open(unsigned int port) {
    return Succeeds([&] { output_.openPort(port, os::ApplicationName() + " beat"); }) && output_.isPortOpen();
  }

  bool Send(const backends::ShortMessage& message) {
    return Succeeds([&] { output_.sendMessage(message.bytes, message.length); });
  }

  void Close() { output_.closePort(); }

 private:
  PortClient() : output_(RtMidi::LINUX_ALSA, os::ApplicationName()) {
    output_.setErrorCallback(&PortClient::RecordError, this);
  }

  static void RecordError(RtMidiError::Type, const std::string&, void* client) {
    static_cast<PortClient*>(client)->failed_ = true;
  }

  // Runs `call`; false when RtMidi reported an error or a warning meanwhile.
  template <class Function>
  bool Succeeds(Function call) {
    failed_ = false;
    try {
      call();
    } catch (const RtMidiError&) {
      return false;
    }
    return !failed_;
  }

  RtMidiOut output_;
  bool failed_ = false;
};

class PortLink final : public ports::PortLink {
 public:
  explicit PortLink(std::unique_ptr<PortClient> client) : client_(std::move(client)) {}
  ~PortLink() override { client_->Close(); }

  os::MMRESULT Send(os::DWORD packed) override {
    const auto message = backends::DecodeShortMessage(packed);
    if (!message) return os::midi_result::kInvalidParameter;
    return client_->Send(*message) ? os::midi_result::kNoError : os::midi_result::kError;
  }

 private:
  std::unique_ptr<PortClient> client_;
};

// The ports as a client of their own lists them, and connections made by new clients, one per
// port, so that the keeper's looks never share a client with the sends.
class RtMidiSequencer final : public ports::Sequencer {
 public:
  static std::unique_ptr<RtMidiSequencer> Make() {
    auto lister = PortClient::Make();
    return lister ? std::unique_ptr<RtMidiSequencer>(new RtMidiSequencer(std::move(lister))) : nullptr;
  }

  std::vector<ports::PortEntry> OutputPorts() override { return lister_->OutputPorts(); }

  std::unique_ptr<ports::PortLink> Connect(unsigned index) override {
    auto client = PortClient::Make();
    if (!client || index >= client->CountPorts() || !client->Open(index)) return nullptr;
    return std::make_unique<PortLink>(std::move(client));
  }

 private:
  explicit RtMidiSequencer(std::unique_ptr<PortClient> lister) : lister_(std::move(lister)) {}

  std::unique_ptr<PortClient> lister_;
};

}  // namespace

namespace os::midi_backend {

os::UINT CountPorts() {
  auto client = PortClient::Make();
  return client ? client->CountPorts() : 0;
}

std::vector<std::string> PortNames() {
  std::vector<std::string> names;
  if (auto client = PortClient::Make())
    for (const ports::PortEntry& port : client->OutputPorts()) names.push_back(port.name);
  return names;
}

MidiOpenResult OpenPort(os::UINT port) {
  auto sequencer = RtMidiSequencer::Make();
  if (!sequencer) return {os::midi_result::kNoDriver, nullptr};
  const std::vector<ports::PortEntry> entries = sequencer->OutputPorts();
  if (port >= entries.size()) return {os::midi_result::kBadDeviceId, nullptr};
  auto link = sequencer->Connect(port);
  if (!link) return {os::midi_result::kAllocated, nullptr};
  return {os::midi_result::kNoError,
          std::make_unique<ports::KeptPort>(std::move(sequencer), std::move(link), entries[port])};
}

}  // namespace os::midi_backend
