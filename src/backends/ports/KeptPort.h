// SPDX-License-Identifier: GPL-3.0-or-later
// An open MIDI output port kept by its name. When the port goes away (a USB synthesizer
// unplugged), every send fails at once with MIDIERR_NODEVICE and the beat goes on; when a port
// of the same name is there again, wherever the sequencer numbers it now, it is connected
// anew. A keeper thread of its own looks at the sequencer's ports about once a second and
// says on stderr, in one line each, when the port is lost and when it is back; a send waits
// for nothing but the moment in which the keeper swaps the connection.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "backends/common/PeriodicThread.h"
#include "backends/ports/Sequencer.h"
#include "os/MidiBackend.h"

namespace ports {

class KeptPort final : public os::MidiConnection {
 public:
  // `link` is connected to `port`; the sequencer is the keeper's from now on.
  KeptPort(std::unique_ptr<Sequencer> sequencer, std::unique_ptr<PortLink> link, PortEntry port,
           std::chrono::milliseconds checkEvery = std::chrono::seconds(1));
  ~KeptPort() override;

  KeptPort(const KeptPort&) = delete;
  KeptPort& operator=(const KeptPort&) = delete;

  os::MMRESULT Send(os::DWORD message) override;
  os::MMRESULT Close() override;

 private:
  // One look of the keeper's at the sequencer's ports.
  void Check();
  // Puts `link` in the place of the connection in use, which goes after the swap.
  void Swap(std::unique_ptr<PortLink> link);

  // The keeper's alone once it runs.
  const std::unique_ptr<Sequencer> sequencer_;
  PortEntry port_;
  bool connected_ = true;

  std::mutex linkMutex_;
  std::unique_ptr<PortLink> link_;  // null while the port is gone or after Close

  backends::PeriodicThread keeper_;
};

}  // namespace ports
