#include "backends/ports/KeptPort.h"

#include <algorithm>
#include <cstdio>

#include "os/Identity.h"

namespace ports {

KeptPort::KeptPort(std::unique_ptr<Sequencer> sequencer, std::unique_ptr<PortLink> link, PortEntry port,
                   std::chrono::milliseconds checkEvery)
    : sequencer_(std::move(sequencer)), port_(std::move(port)), checkEvery_(checkEvery), link_(std::move(link)) {
  keeper_ = std::thread(&KeptPort::Keep, this);
}

KeptPort::~KeptPort() { StopKeeping(); }

MMRESULT KeptPort::Send(DWORD message) {
  std::lock_guard lock(linkMutex_);
  if (!link_) return MIDIERR_NODEVICE;
  return link_->Send(message);
}

MMRESULT KeptPort::Close() {
  StopKeeping();
  Swap(nullptr);
  return MMSYSERR_NOERROR;
}

void KeptPort::Keep() {
  std::unique_lock lock(keeperMutex_);
  while (!keeperWake_.wait_for(lock, checkEvery_, [this] { return stopping_; })) {
    lock.unlock();
    Check();
    lock.lock();
  }
}

void KeptPort::Check() {
  const std::vector<PortEntry> ports = sequencer_->OutputPorts();
  if (connected_) {
    // The same name at the same address: the connection made to it still stands. A device
    // plugged in again between two looks has a new address, and the connection is made anew.
    if (std::ranges::find(ports, port_) != ports.end()) return;
    Swap(nullptr);
    connected_ = false;
    std::fprintf(stderr, "%s: the MIDI port \"%s\" is gone; the beat goes on, and the port is used again once it is back.\n",
                 os::ApplicationName().c_str(), port_.name.c_str());
  }
  const auto same = std::ranges::find(ports, port_.name, &PortEntry::name);
  if (same == ports.end()) return;
  auto link = sequencer_->Connect(static_cast<unsigned>(same - ports.begin()));
  if (!link) return;
  port_ = *same;
  Swap(std::move(link));
  connected_ = true;
  std::fprintf(stderr, "%s: the MIDI port \"%s\" is back.\n", os::ApplicationName().c_str(), port_.name.c_str());
}

void KeptPort::Swap(std::unique_ptr<PortLink> link) {
  {
    std::lock_guard lock(linkMutex_);
    link_.swap(link);
  }
  // `link` now holds the connection that was in use: it is closed here, outside the lock.
}

void KeptPort::StopKeeping() {
  if (!keeper_.joinable()) return;
  {
    std::lock_guard lock(keeperMutex_);
    stopping_ = true;
  }
  keeperWake_.notify_all();
  keeper_.join();
}

}  // namespace ports
