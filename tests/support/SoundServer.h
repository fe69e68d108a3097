// SPDX-License-Identifier: GPL-3.0-or-later
// A sound server of the test's own, as a desktop has one: a private PulseAudio with a single
// null sink (48 kHz, 16-bit stereo), and if asked a sink for each of its sides, reached through
// its own socket, stopped with the object.
// What programs play to it can be recorded from the sink's monitor.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace e2e {

class SoundServer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // Sides::Apart adds a sink for each side of the sink (Environment(side)).
  enum class Sides { Together, Apart };
  explicit SoundServer(Sides sides = Sides::Together);
  ~SoundServer();

  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Running() const { return server_ > 0; }
  // What a program needs to play to this server and to no other.
  std::map<std::string, std::string> Environment() const;
  // The same, to play to one side of the sink only: "left" or "right" (channel 0 or 1 of what
  // is recorded), so that two programs can be told apart in one recording (Sides::Apart).
  std::map<std::string, std::string> Environment(const std::string& side) const;

  // Ends the server and starts it again at the same address, as when a desktop restarts its
  // audio service; recordings end with it.
  bool Restart();
  // The server alone: started at its address (as at a login where programs start before it),
  // and ended.
  bool Start();
  void Stop();
  // Stops the server's process where it stands (SIGSTOP), as a server that hangs, and lets it
  // go on again.
  void Hang();
  void Answer();
  // Lets programs of other users reach the server's socket, as the test's own do.
  void OpenToEveryone() const;

  // Records the sink's monitor, raw little-endian 16-bit stereo at 48 kHz, into `path` until
  // the process is ended. The sink keeps a long buffer while nobody listens closely: what
  // plays in the first seconds after the recorder starts may be missed.
  std::unique_ptr<ChildProcess> Record(const std::string& path) const;

 private:
  TempFolder folder_;
  pid_t server_ = -1;
};

}  // namespace e2e
