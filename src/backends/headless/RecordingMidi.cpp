// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/headless/RecordingMidi.h"

#include "os/Clock.h"

namespace headless {

class RecordingMidiDevice::Connection final : public os::MidiConnection {
 public:
  explicit Connection(std::shared_ptr<RecordingMidiDevice> device) : device_(std::move(device)) {}
  os::MMRESULT Send(os::DWORD message) override { return device_->Send(message); }
  os::MMRESULT SendAt(os::DWORD message, std::int64_t dueInMicroseconds) override {
    return device_->Send(message, dueInMicroseconds);
  }
  std::uint64_t LatencyMicroseconds() const override { return device_->latency_; }
  os::MMRESULT Close() override { return device_->Close(); }

 private:
  std::shared_ptr<RecordingMidiDevice> device_;
};

os::MidiOpenResult RecordingMidiDevice::Open() {
  std::lock_guard lock(mutex_);
  if (openFailure_ != os::midi_result::kNoError) return {openFailure_, nullptr};
  if (open_) return {os::midi_result::kAllocated, nullptr};
  open_ = true;
  ++opens_;
  return {os::midi_result::kNoError, std::make_unique<Connection>(shared_from_this())};
}

os::MMRESULT RecordingMidiDevice::Send(os::DWORD message, std::int64_t dueInMicroseconds) {
  std::lock_guard lock(mutex_);
  if (sendFailure_ != os::midi_result::kNoError && sends_ >= sendsBeforeFailure_)
    return sendFailure_;
  ++sends_;
  const os::ULONGLONG due =
      os::CurrentClock().NowUs() + static_cast<os::ULONGLONG>(dueInMicroseconds);
  const auto tick = static_cast<os::DWORD>(os::CurrentClock().NowMs());  // as GetTickCount has it
  messages_.push_back({tick, std::chrono::steady_clock::now(), message, due});
  return os::midi_result::kNoError;
}

os::MMRESULT RecordingMidiDevice::Close() {
  std::lock_guard lock(mutex_);
  if (closeFailure_ != os::midi_result::kNoError) return closeFailure_;
  open_ = false;
  ++closes_;
  return os::midi_result::kNoError;
}

std::vector<RecordedMessage> RecordingMidiDevice::Messages() const {
  std::lock_guard lock(mutex_);
  // A copy, so a test can walk through it while another thread goes on sending.
  return messages_;
}

std::size_t RecordingMidiDevice::Count() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

bool RecordingMidiDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int RecordingMidiDevice::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int RecordingMidiDevice::Closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

void RecordingMidiDevice::FailOpen(os::MMRESULT result) {
  std::lock_guard lock(mutex_);
  openFailure_ = result;
}

void RecordingMidiDevice::FailSendsAfter(std::size_t successes, os::MMRESULT result) {
  std::lock_guard lock(mutex_);
  sendsBeforeFailure_ = successes;
  sendFailure_ = result;
  sends_ = 0;
}

void RecordingMidiDevice::FailClose(os::MMRESULT result) {
  std::lock_guard lock(mutex_);
  closeFailure_ = result;
}

namespace {
// Guards the mapper and the list of ports only; each device has a mutex of its own.
std::mutex devicesMutex;
std::shared_ptr<RecordingMidiDevice> mapper;
std::vector<std::shared_ptr<RecordingMidiDevice>> ports;
}  // namespace

void SetMidiMapper(std::shared_ptr<RecordingMidiDevice> device) {
  std::lock_guard lock(devicesMutex);
  mapper = std::move(device);
}

void SetMidiPorts(std::vector<std::shared_ptr<RecordingMidiDevice>> devices) {
  std::lock_guard lock(devicesMutex);
  // The entries must not be null, as PortNames and OpenPort use them unchecked. Only the mapper
  // may be null, which stands for no driver.
  ports = std::move(devices);
}

}  // namespace headless

namespace os::midi_backend {

MidiOpenResult OpenMapper() {
  std::shared_ptr<headless::RecordingMidiDevice> device;
  {
    std::lock_guard lock(headless::devicesMutex);
    device = headless::mapper;
  }
  if (!device) return {os::midi_result::kNoDriver, nullptr};
  return device->Open();
}

os::UINT CountPorts() {
  std::lock_guard lock(headless::devicesMutex);
  return static_cast<os::UINT>(headless::ports.size());
}

std::vector<std::string> PortNames() {
  std::lock_guard lock(headless::devicesMutex);
  std::vector<std::string> names;
  for (const auto& port : headless::ports) names.push_back(port->Name());
  return names;
}

MidiOpenResult OpenPort(os::UINT port) {
  std::shared_ptr<headless::RecordingMidiDevice> device;
  {
    std::lock_guard lock(headless::devicesMutex);
    if (port >= headless::ports.size()) return {os::midi_result::kBadDeviceId, nullptr};
    device = headless::ports[port];
  }
  return device->Open();
}

}  // namespace os::midi_backend
