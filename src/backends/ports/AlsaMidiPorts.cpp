// MIDI output ports of the system, through RtMidi on the ALSA sequencer: devices 0..N-1.
#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <memory>
#include <mutex>
#include <string>

#include "backends/common/QuietAlsa.h"
#include "backends/common/ShortMessage.h"
#include "os/Identity.h"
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

class PortConnection final : public os::MidiConnection {
 public:
  explicit PortConnection(std::unique_ptr<PortClient> client) : client_(std::move(client)) {}

  MMRESULT Send(DWORD packed) override {
    const auto message = backends::DecodeShortMessage(packed);
    if (!message) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(mutex_);
    return client_->Send(*message) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }

  MMRESULT Close() override {
    std::lock_guard lock(mutex_);
    client_->Close();
    return MMSYSERR_NOERROR;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<PortClient> client_;
};

}  // namespace

namespace os::midi_backend {

UINT CountPorts() {
  auto client = PortClient::Make();
  return client ? client->CountPorts() : 0;
}

MidiOpenResult OpenPort(UINT port) {
  auto client = PortClient::Make();
  if (!client) return {MMSYSERR_NODRIVER, nullptr};
  if (port >= client->CountPorts()) return {MMSYSERR_BADDEVICEID, nullptr};
  if (!client->Open(port)) return {MMSYSERR_ALLOCATED, nullptr};
  return {MMSYSERR_NOERROR, std::make_unique<PortConnection>(std::move(client))};
}

}  // namespace os::midi_backend
