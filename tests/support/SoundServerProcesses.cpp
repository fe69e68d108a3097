// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SoundServerProcesses.h"

#include <signal.h>

#include <cstdio>
#include <thread>

namespace e2e {
namespace {

// Benchmarks use the server too: no test framework here.
std::string PatienceSeconds() { return std::to_string(kServerStepPatience.count()); }

}  // namespace

bool WaitForServerStep(const std::function<bool()>& done, ChildProcess& process, const std::string& what,
                       const std::string& log, std::string& failure) {
  const auto end = std::chrono::steady_clock::now() + kServerStepPatience;
  while (!done()) {
    if (process.WaitForExit(std::chrono::milliseconds(0))) {
      failure = "the sound server ended while waiting for " + what + "; see " + log;
      return false;
    }
    if (std::chrono::steady_clock::now() >= end) {
      failure = "waited " + PatienceSeconds() + " s for " + what + "; see " + log;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void EndServerProcess(std::unique_ptr<ChildProcess>& process) {
  if (!process) return;
  process->Signal(SIGCONT);
  process->Signal(SIGTERM);
  if (!process->WaitForExit(kServerStepPatience))
    std::fprintf(stderr, "gave up after %s s waiting for a sound server's process to end; killed it\n",
                 PatienceSeconds().c_str());
  process.reset();  // kills what is still there
}

std::map<std::string, std::string> ServerProcessEnvironment(const SoundServerSetup& setup) {
  return {{"XDG_RUNTIME_DIR", setup.folder + "/runtime"},
          {"HOME", setup.folder + "/home"},
          {"XDG_CONFIG_HOME", setup.folder + "/config"},
          {"XDG_STATE_HOME", setup.folder + "/state"},
          {"PULSE_RUNTIME_PATH", setup.folder + "/runtime"},
          {"PULSE_STATE_PATH", setup.folder + "/state"},
          // An empty value removes the variable: whatever server the test was pointed at is
          // none of this one's business.
          {"PULSE_SERVER", ""},
          {"PULSE_SINK", ""},
          {"PULSE_CONFIG", ""},
          {"PIPEWIRE_RUNTIME_DIR", ""},
          {"PIPEWIRE_REMOTE", ""},
          {"PIPEWIRE_CONFIG_DIR", ""},
          {"DBUS_SESSION_BUS_ADDRESS", ""},
          {"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""}};
}

}  // namespace e2e
