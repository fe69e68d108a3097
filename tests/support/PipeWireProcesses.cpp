// SPDX-License-Identifier: GPL-3.0-or-later
// A private PipeWire as Debian 12's desktop runs it: pipewire, the wireplumber session manager
// and pipewire-pulse (which serves the PulseAudio protocol that programs play through), on a
// D-Bus session bus of their own. The bus stays for the object's life, as a login session's
// does while its audio services restart; the graph runs at the setup's rate, as it does for a
// sound card at that rate, and pipewire-pulse loads the sinks before it serves its socket.
#include <filesystem>

#include "support/SoundServerProcesses.h"
#include "support/TempFolder.h"

namespace e2e {
namespace {

class PipeWireProcesses : public SoundServerProcesses {
 public:
  explicit PipeWireProcesses(const SoundServerSetup& setup) : setup_(setup) {
    const std::string rate = std::to_string(setup.sampleRate);
    std::filesystem::create_directories(Path("config/pipewire/pipewire.conf.d"));
    std::filesystem::create_directories(Path("config/pipewire/pipewire-pulse.conf.d"));
    WriteFile(Path("config/pipewire/pipewire.conf.d/rate.conf"),
              "context.properties = {\n"
              "  default.clock.rate = " + rate + "\n"
              "  default.clock.allowed-rates = [ " + rate + " ]\n"
              "}\n");
    std::string commands;
    for (const std::string& module : setup.modules)
      commands += "  { cmd = \"load-module\" args = \"" + module + "\" }\n";
    WriteFile(Path("config/pipewire/pipewire-pulse.conf.d/test.conf"),
              "pulse.properties = { server.address = [ \"unix:" + setup.socket + "\" ] }\n"
              "pulse.cmd = [\n" + commands + "]\n");
  }
  ~PipeWireProcesses() override {
    Stop();
    EndServerProcess(bus_);
  }

  bool Start(std::string& failure) override {
    ++starts_;
    auto environment = ServerProcessEnvironment(setup_);
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + Path("bus");
    if (!bus_) {
      std::filesystem::remove(Path("bus"));
      bus_ = Started({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + Path("bus")},
                     environment, "dbus");
      if (!Waited(Path("bus"), *bus_, "dbus-daemon", failure)) {
        EndServerProcess(bus_);
        return false;
      }
    }
    std::filesystem::remove(setup_.socket);
    std::filesystem::remove(Path("runtime/pipewire-0"));  // left by one that was killed
    pipewire_ = Started({"pipewire"}, environment, "pipewire");
    // Its clients connect at once, and fail if nobody answers.
    if (Waited(Path("runtime/pipewire-0"), *pipewire_, "pipewire", failure)) {
      wireplumber_ = Started({"wireplumber"}, environment, "wireplumber");
      pulse_ = Started({"pipewire-pulse"}, environment, "pipewire-pulse");
      if (Waited(setup_.socket, *pulse_, "pipewire-pulse", failure)) return true;
    }
    Stop();
    return false;
  }

  // As `systemctl --user stop pipewire pipewire-pulse` does: the session manager goes with
  // pipewire, whose client it is.
  void Stop() override {
    EndServerProcess(pulse_);
    EndServerProcess(wireplumber_);
    EndServerProcess(pipewire_);
  }

  pid_t Serving() const override { return pulse_ ? pulse_->Pid() : 0; }

 private:
  std::string Path(const std::string& name) const { return setup_.folder + "/" + name; }
  std::string LogOf(const std::string& program) const {
    return Path(program + "-" + std::to_string(starts_) + ".log");
  }

  std::unique_ptr<ChildProcess> Started(const std::vector<std::string>& argv,
                                        const std::map<std::string, std::string>& environment,
                                        const std::string& program) const {
    return std::make_unique<ChildProcess>(argv, environment, LogOf(program) + ".out", LogOf(program));
  }
  bool Waited(const std::string& socket, ChildProcess& process, const std::string& program, std::string& failure) const {
    return WaitForServerStep([&socket] { return std::filesystem::exists(socket); }, process,
                             program + " to serve " + socket, LogOf(program), failure);
  }

  const SoundServerSetup setup_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> pipewire_;
  std::unique_ptr<ChildProcess> wireplumber_;
  std::unique_ptr<ChildProcess> pulse_;
  int starts_ = 0;
};

}  // namespace

std::unique_ptr<SoundServerProcesses> MakePipeWireProcesses(const SoundServerSetup& setup) {
  return std::make_unique<PipeWireProcesses>(setup);
}

}  // namespace e2e
