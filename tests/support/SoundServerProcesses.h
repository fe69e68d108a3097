// SPDX-License-Identifier: GPL-3.0-or-later
// The processes that make one kind of desktop sound server (PulseAudio; PipeWire with its
// session manager and its PulseAudio service), configured in a folder of the server's own and
// ended with the object. SoundServer is what tests use; this is how it starts and ends them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace e2e {

struct SoundServerSetup {
  std::string folder;  // configuration, state, logs: the server's own
  std::string socket;  // where programs reach it through the PulseAudio protocol
  int sampleRate = 0;  // of the whole server, as a sound card's
  // What it loads as it starts, before it serves the socket: "module-null-sink sink_name=..."
  std::vector<std::string> modules;
  std::string defaultSink;
};

class SoundServerProcesses {
 public:
  virtual ~SoundServerProcesses() = default;
  // Starts every process and waits until the socket is served; false, with what it waited for
  // in `failure`, when it is not within the patience of each step (nothing is left running).
  virtual bool Start(std::string& failure) = 0;
  // Ends every process, a stopped one let go on first.
  virtual void Stop() = 0;
  // The process that serves the socket (0 while stopped).
  virtual pid_t Serving() const = 0;
};

std::unique_ptr<SoundServerProcesses> MakePulseAudioProcesses(const SoundServerSetup& setup);
std::unique_ptr<SoundServerProcesses> MakePipeWireProcesses(const SoundServerSetup& setup);

// Each step of a start is given this long: a busy machine starts a server in well under a second.
inline constexpr std::chrono::seconds kServerStepPatience{10};

// Polls `done` until it holds. False when `process` ends first, or after `patience`; `failure`
// then says what was waited for, and `log` where the reason may be read.
bool WaitForServerStep(const std::function<bool()>& done, ChildProcess& process, const std::string& what,
                       const std::string& log, std::string& failure);

// Ends a server's process: SIGCONT (a hung one takes its end only once it runs), SIGTERM, and
// SIGKILL if it is still there after a while.
void EndServerProcess(std::unique_ptr<ChildProcess>& process);

// The environment a server's processes run in: everything in the folder, nothing of a sound
// server or a bus that the test itself may have been given.
std::map<std::string, std::string> ServerProcessEnvironment(const SoundServerSetup& setup);

}  // namespace e2e
