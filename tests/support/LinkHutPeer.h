// SPDX-License-Identifier: GPL-3.0-or-later
// LinkHut, Ableton Link's own reference peer, run inside a test's network namespace with a JACK
// server of its own (the dummy driver: no sound card) and driven through a pseudo-terminal, as
// a user types at it: `a` turns Link on and off, `w` and `e` lower and raise the tempo by one,
// space starts and stops, `s` turns start/stop sync on and off. What it shows (it prints its
// state every 10 ms) is read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/ChildProcess.h"
#include "support/NetworkNamespace.h"
#include "support/TempFolder.h"

namespace e2e {

class LinkHutPeer {
 public:
  struct State {
    bool enabled = false;
    int peers = 0;
    double tempo = 0;
    bool playing = false;
  };

  explicit LinkHutPeer(const NetworkNamespace& network);
  ~LinkHutPeer();

  LinkHutPeer(const LinkHutPeer&) = delete;
  LinkHutPeer& operator=(const LinkHutPeer&) = delete;

  // Empty once it runs and shows its state; otherwise what failed.
  const std::string& Failure() const { return failure_; }
  void Type(char key) const;
  // The state it showed last.
  std::optional<State> Shown() const;
  // Waits until what it shows meets `condition`; the state last shown.
  std::optional<State> WaitUntil(const std::function<bool(const State&)>& condition,
                                 std::chrono::milliseconds timeout) const;
  // Ends it at once, as a peer that vanishes.
  void Kill();

 private:
  void Read();

  TempFolder folder_;
  std::unique_ptr<ChildProcess> jack_;
  pid_t hut_ = -1;
  int terminal_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string lastLine_;
  std::string failure_;
};

}  // namespace e2e
