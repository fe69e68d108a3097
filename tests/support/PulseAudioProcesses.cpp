// SPDX-License-Identifier: GPL-3.0-or-later
// A private PulseAudio: one daemon, its sinks loaded from its start-up script before it serves
// its socket, at one sample rate with no resampling of its own choice.
#include <filesystem>

#include "support/SoundServerProcesses.h"
#include "support/TempFolder.h"

namespace e2e {
namespace {

class PulseAudioProcesses : public SoundServerProcesses {
 public:
  explicit PulseAudioProcesses(const SoundServerSetup& setup) : setup_(setup) {
    const std::string rate = std::to_string(setup.sampleRate);
    WriteFile(Path("daemon.conf"),
              "default-sample-format = s16le\n"
              "default-sample-rate = " + rate + "\n"
              "alternate-sample-rate = " + rate + "\n"
              "default-sample-channels = 2\n"
              "avoid-resampling = yes\n"
              "exit-idle-time = -1\n"
              "flat-volumes = no\n");
    std::string script;
    for (const std::string& module : setup.modules) script += "load-module " + module + "\n";
    script += "set-default-sink " + setup.defaultSink + "\n";
    script += "set-default-source " + setup.defaultSink + ".monitor\n";
    script += "load-module module-native-protocol-unix socket=" + setup.socket + " auth-anonymous=1\n";
    WriteFile(Path("server.pa"), script);
  }
  ~PulseAudioProcesses() override { Stop(); }

  bool Start(std::string& failure) override {
    std::filesystem::remove(setup_.socket);
    auto environment = ServerProcessEnvironment(setup_);
    environment["PULSE_CONFIG"] = Path("daemon.conf");
    const std::string log = Path("pulseaudio-" + std::to_string(++starts_) + ".log");
    // Modules may be loaded while it runs: a second sink, as a device plugged in.
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "-F", Path("server.pa"), "--daemonize=no", "--exit-idle-time=-1",
                                 "--system=false", "--use-pid-file=false", "--disallow-exit"},
        environment, log, log + ".err");
    if (WaitForServerStep([this] { return std::filesystem::exists(setup_.socket); }, *daemon_,
                          "pulseaudio to serve " + setup_.socket, log + ".err", failure))
      return true;
    Stop();
    return false;
  }

  void Stop() override { EndServerProcess(daemon_); }

  pid_t Serving() const override { return daemon_ ? daemon_->Pid() : 0; }

 private:
  std::string Path(const std::string& name) const { return setup_.folder + "/" + name; }

  const SoundServerSetup setup_;
  std::unique_ptr<ChildProcess> daemon_;
  int starts_ = 0;
};

}  // namespace

std::unique_ptr<SoundServerProcesses> MakePulseAudioProcesses(const SoundServerSetup& setup) {
  return std::make_unique<PulseAudioProcesses>(setup);
}

}  // namespace e2e
