// MIDI output ports of the system, through RtMidi on the ALSA sequencer: devices 0..N-1.
#include <rtmidi/RtMidi.h>

#include <memory>
#include <mutex>

#include "os/MidiBackend.h"

namespace {

// A machine without a sequencer makes RtMidi throw: that means no ports, not a failure.
std::unique_ptr<RtMidiOut> MakeClient() {
  try {
    auto client = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Pendulix");
    client->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {});
    return client;
  } catch (const RtMidiError&) {
    return nullptr;
  }
}

// The number of bytes of a short message with this status byte.
std::size_t ShortMessageLength(unsigned char status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 2;
    case 0xF0:
      return status == 0xF1 || status == 0xF3 ? 2 : status == 0xF2 ? 3 : 1;
    default:
      return 3;
  }
}

class PortConnection final : public os::MidiConnection {
 public:
  explicit PortConnection(std::unique_ptr<RtMidiOut> client) : client_(std::move(client)) {}

  MMRESULT Send(DWORD message) override {
    const unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                                    static_cast<unsigned char>((message >> 8) & 0xFF),
                                    static_cast<unsigned char>((message >> 16) & 0xFF)};
    if (bytes[0] < 0x80) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(mutex_);
    try {
      client_->sendMessage(bytes, ShortMessageLength(bytes[0]));
    } catch (const RtMidiError&) {
      return MMSYSERR_ERROR;
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT Close() override {
    std::lock_guard lock(mutex_);
    client_->closePort();
    return MMSYSERR_NOERROR;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<RtMidiOut> client_;
};

}  // namespace

namespace os::midi_backend {

UINT CountPorts() {
  auto client = MakeClient();
  return client ? client->getPortCount() : 0;
}

MidiOpenResult OpenPort(UINT port) {
  auto client = MakeClient();
  if (!client) return {MMSYSERR_NODRIVER, nullptr};
  if (port >= client->getPortCount()) return {MMSYSERR_BADDEVICEID, nullptr};
  try {
    client->openPort(port, "Pendulix beat");
  } catch (const RtMidiError&) {
    return {MMSYSERR_ALLOCATED, nullptr};
  }
  if (!client->isPortOpen()) return {MMSYSERR_ALLOCATED, nullptr};
  return {MMSYSERR_NOERROR, std::make_unique<PortConnection>(std::move(client))};
}

}  // namespace os::midi_backend
