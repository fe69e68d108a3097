// SPDX-License-Identifier: GPL-3.0-or-later
// A sound server of the test's own, as a desktop has one: a private PulseAudio or a private
// PipeWire (with wireplumber and pipewire-pulse), its sinks null sinks at one rate (48 or
// 44.1 kHz, as sound cards run), 16-bit stereo, and if asked a sink for each of its sides;
// reached through its own socket, stopped with the object.
// What programs play to it can be recorded from a sink's monitor, and the desktop's changes
// made to it: a restart, a new default sink, a stream moved, a sink suspended.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace e2e {

class SoundServerProcesses;

enum class SoundServerKind { PulseAudio, PipeWire };
// Which server a desktop runs, and the rate of its sound card.
struct SoundStack {
  SoundServerKind kind = SoundServerKind::PulseAudio;
  int sampleRate = 48000;
  // "PipeWire44100Hz": a name for the stack, as a test's parameter is named.
  std::string Name() const;
};
// As test frameworks print a parameter.
inline std::ostream& operator<<(std::ostream& out, const SoundStack& stack) { return out << stack.Name(); }

class SoundServer {
 public:
  static constexpr int kChannels = 2;
  // The sink programs play to unless told otherwise.
  static constexpr const char* kSink = "test";

  using Kind = SoundServerKind;
  using Stack = SoundStack;
  // Each server at each of the rates sound cards commonly run at.
  static std::vector<Stack> EveryStack();

  // Sides::Apart adds a sink for each side of the sink (Environment(side)).
  enum class Sides { Together, Apart };
  explicit SoundServer(Stack stack = {}, Sides sides = Sides::Together);
  explicit SoundServer(Sides sides) : SoundServer(Stack{}, sides) {}
  ~SoundServer();

  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Running() const { return running_; }
  // Why the last start failed, saying what it waited for; empty while it runs.
  const std::string& Failure() const { return failure_; }
  const Stack& GetStack() const { return stack_; }
  // The rate of every sink, and so of what Record writes.
  int SampleRate() const { return stack_.sampleRate; }

  // What a program needs to play to this server and to no other.
  std::map<std::string, std::string> Environment() const;
  // The same, to play to one side of the sink only: "left" or "right" (channel 0 or 1 of what
  // is recorded), so that two programs can be told apart in one recording (Sides::Apart).
  std::map<std::string, std::string> Environment(const std::string& side) const;

  // Ends the server and starts it again at the same address, as a desktop restarts its audio
  // service (`systemctl --user restart pipewire pipewire-pulse` takes wireplumber with it);
  // recordings end with it. It comes back with its sinks, the default one kSink.
  bool Restart();
  // The server alone: started at its address (as at a login where programs start before it),
  // and ended.
  bool Start();
  void Stop();
  // Stops the process that serves the socket where it stands (SIGSTOP), as a server that
  // hangs, and lets it go on again.
  void Hang();
  void Answer();
  // Lets programs of other users reach the server's socket, as the test's own do.
  void OpenToEveryone() const;

  // A second null sink at the server's rate, as a device plugged in; it comes back with a
  // restart.
  bool AddSink(const std::string& name);
  // As a user who picks another output in the desktop's settings: streams that were not sent
  // to a sink of their own follow it.
  bool SetDefaultSink(const std::string& name);
  std::string DefaultSink() const;
  // Moves every stream that `program` plays to `sink`, as a desktop's mixer does; false if it
  // plays none.
  bool MoveStreamsOf(pid_t program, const std::string& sink);
  // Suspends a sink (as an idle sound card is) or lets it run again.
  bool SuspendSink(const std::string& sink, bool suspended);

  // Records the monitor of `sink`, raw little-endian 16-bit stereo at SampleRate(), into `path`
  // until the process is ended. The sink keeps a long buffer while nobody listens closely:
  // what plays in the first seconds after the recorder starts may be missed.
  std::unique_ptr<ChildProcess> Record(const std::string& path, const std::string& sink = kSink) const;

 private:
  // Runs pactl against this server; its output, and in `status` its exit code.
  std::string Pactl(const std::vector<std::string>& arguments, int* status = nullptr) const;
  std::string NullSinkModule(const std::string& name) const;
  bool Failed(const std::string& failure);

  TempFolder folder_;
  const Stack stack_;
  std::vector<std::string> addedSinks_;
  std::unique_ptr<SoundServerProcesses> processes_;
  bool running_ = false;
  std::string failure_;
};

}  // namespace e2e
