// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/ports/KeptPort.h"

#include <algorithm>
#include <cstdio>

#include "os/ApplicationIdentity.h"

namespace ports {

KeptPort::KeptPort(std::unique_ptr<Sequencer> sequencer, std::unique_ptr<PortLink> link, PortEntry port,
                   std::chrono::milliseconds checkEvery)
    : sequencer_(std::move(sequencer)), port_(std::move(port)), link_(std::move(link)) {
  keeper_.Start(checkEvery, [this] { Check(); });
}

KeptPort::~KeptPort() { keeper_.Stop(); }

os::MMRESULT KeptPort::Send(os::DWORD message) {
  std::lock_guard lock(linkMutex_);
  if (!link_) return os::midi_result::kNoDevice;
  return link_->Send(message);
}

os::MMRESULT KeptPort::Close() {
  keeper_.Stop();
  Swap(nullptr);
  return os::midi_result::kNoError;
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

}  // namespace ports
