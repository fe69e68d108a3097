// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SoundServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace e2e {
namespace {

// Runs a private PulseAudio out of a temporary folder that holds its configuration, start script,
// log, state and socket. The constructor writes the files and starts the server; Start forks it
// and waits until the socket file appears, which is the sign that programs can connect. The
// process id is the state the other methods share: above 0 there is a server to signal, -1 means
// none. Programs and the recorder find the server through Environment, whose socket path stays the
// same over a restart.
constexpr auto kStartPatience = std::chrono::seconds(10);

}  // namespace

// A failed start is not reported from here: Start leaves the process id at -1, and Running() is
// then false.
SoundServer::SoundServer(Sides sides) {
  std::filesystem::create_directories(folder_.Path("runtime"));
  std::filesystem::create_directories(folder_.Path("state"));
  std::filesystem::create_directories(folder_.Path("home"));
  chmod(folder_.Path("runtime").c_str(), 0700);
  WriteFile(folder_.Path("daemon.conf"),
            "default-sample-format = s16le\n"
            "default-sample-rate = 48000\n"
            "alternate-sample-rate = 48000\n"
            "default-sample-channels = 2\n"
            "avoid-resampling = yes\n"
            "exit-idle-time = -1\n"
            "flat-volumes = no\n");
  // The server runs these lines in order. The sink comes first because later lines name it, and
  // the socket module last, so that the sinks exist by the time Start sees the socket.
  WriteFile(folder_.Path("server.pa"),
            "load-module module-null-sink sink_name=test rate=48000 format=s16le channels=2 "
            "channel_map=front-left,front-right\n"
            "set-default-sink test\n" +
            // Two programs told apart in one recording: each plays to a side of the sink. Only
            // where asked for: with them the sink's clock strays from the system's by about 90 ppm.
            std::string(sides == Sides::Apart
                            ? "load-module module-remap-sink sink_name=left master=test channels=1 channel_map=mono "
                              "master_channel_map=front-left remix=no\n"
                              "load-module module-remap-sink sink_name=right master=test channels=1 channel_map=mono "
                              "master_channel_map=front-right remix=no\n"
                            : "") +
            "set-default-source test.monitor\n"
            "load-module module-native-protocol-unix socket=" + folder_.Path("native") + " auth-anonymous=1\n");
  Start();
}

SoundServer::~SoundServer() { Stop(); }

std::map<std::string, std::string> SoundServer::Environment() const {
  return {{"PULSE_SERVER", "unix:" + folder_.Path("native")},
          {"PULSE_RUNTIME_PATH", folder_.Path("runtime")},
          // As a user who names the sound server does; the program plays its own stream of it,
          // as it does when nothing is named.
          {"SDL_AUDIODRIVER", "pulseaudio"}};
}

std::map<std::string, std::string> SoundServer::Environment(const std::string& side) const {
  // `side` goes out as a sink name, so it must be one that server.pa loads: "left" and "right"
  // exist with Sides::Apart.
  auto environment = Environment();
  environment["PULSE_SINK"] = side;
  return environment;
}

bool SoundServer::Restart() {
  Stop();
  return Start();
}

std::unique_ptr<ChildProcess> SoundServer::Record(const std::string& path) const {
  auto environment = Environment();
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"parec", "--device=test.monitor", "--rate=48000", "--format=s16le", "--channels=2",
                               "--latency-msec=20"},
      environment, path, path + ".log");
}

bool SoundServer::Start() {
  // A socket file left by an earlier server would end the wait below at once, before the new
  // server listens.
  std::filesystem::remove(folder_.Path("native"));
  server_ = fork();
  if (server_ == 0) {
    // Has the kernel kill the server if the test dies without running the destructor; the setting
    // lasts through exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Opened for appending, so the log keeps what was said before a restart.
    const int log = open(folder_.Path("server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    setenv("PULSE_CONFIG", folder_.Path("daemon.conf").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder_.Path("runtime").c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", folder_.Path("runtime").c_str(), 1);
    setenv("PULSE_STATE_PATH", folder_.Path("state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_.Path("home").c_str(), 1);
    setenv("HOME", folder_.Path("home").c_str(), 1);
    const std::string script = folder_.Path("server.pa");
    execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no", "--exit-idle-time=-1",
           "--system=false", "--use-pid-file=false", "--disallow-exit", "--disallow-module-loading",
           static_cast<char*>(nullptr));
    // Reached when exec fails. _exit skips the exit handlers and buffered output copied from the
    // test process.
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + kStartPatience;
  while (!std::filesystem::exists(folder_.Path("native"))) {
    // Covers a failed fork and a server that ended early, a failed exec included. waitpid has then
    // reaped it, so the id is dropped before Stop could signal a process that is no longer ours.
    if (server_ < 0 || waitpid(server_, nullptr, WNOHANG) == server_) {
      server_ = -1;
      return false;
    }
    if (std::chrono::steady_clock::now() >= end) {
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void SoundServer::Stop() {
  // Besides skipping a second stop, this keeps kill from getting 0 or -1, which mean a whole
  // process group or every process it may signal.
  if (server_ <= 0) return;
  kill(server_, SIGCONT);  // a server that hangs takes its end only once it runs
  EndProcess(server_, SIGTERM, std::chrono::seconds(10), "the sound server");
  server_ = -1;
}

// mkdtemp made the folder for its owner alone. 0711 lets others pass through to a path they know,
// such as the socket, without listing the folder.
void SoundServer::OpenToEveryone() const { chmod(folder_.Path().c_str(), 0711); }

void SoundServer::Hang() {
  if (server_ > 0) kill(server_, SIGSTOP);
}

void SoundServer::Answer() {
  if (server_ > 0) kill(server_, SIGCONT);
}

}  // namespace e2e
