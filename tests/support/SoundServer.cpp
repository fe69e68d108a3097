// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SoundServer.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/SoundServerProcesses.h"

namespace e2e {
namespace {

constexpr auto kChangePatience = std::chrono::seconds(10);

bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kChangePatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// "module-null-sink sink_name=other ..." as pactl takes it: the module and each argument apart.
std::vector<std::string> LoadModule(const std::string& module) {
  std::vector<std::string> arguments{"load-module"};
  std::istringstream words(module);
  for (std::string word; words >> word;) arguments.push_back(word);
  return arguments;
}

std::string Trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(" \n");
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

std::string SoundStack::Name() const {
  return (kind == SoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire") + std::to_string(sampleRate) + "Hz";
}

std::vector<SoundServer::Stack> SoundServer::EveryStack() {
  return {{Kind::PulseAudio, 48000}, {Kind::PulseAudio, 44100}, {Kind::PipeWire, 48000}, {Kind::PipeWire, 44100}};
}

SoundServer::SoundServer(Stack stack, Sides sides) : stack_(stack) {
  for (const char* folder : {"runtime", "state", "home", "config"})
    std::filesystem::create_directories(folder_.Path(folder));
  chmod(folder_.Path("runtime").c_str(), 0700);
  SoundServerSetup setup{folder_.Path(), folder_.Path("native"), stack.sampleRate, {NullSinkModule(kSink)}, kSink};
  // Two programs told apart in one recording: each plays to a side of the sink. Only where
  // asked for: with them PulseAudio's sink clock strays from the system's by about 90 ppm.
  if (sides == Sides::Apart) {
    for (const auto& [side, channel] : {std::pair{"left", "front-left"}, std::pair{"right", "front-right"}}) {
      setup.modules.push_back(std::string("module-remap-sink sink_name=") + side + " master=" + kSink +
                              " channels=1 channel_map=mono master_channel_map=" + channel + " remix=no");
    }
  }
  processes_ = stack.kind == Kind::PulseAudio ? MakePulseAudioProcesses(setup) : MakePipeWireProcesses(setup);
  Start();
}

SoundServer::~SoundServer() { Stop(); }

std::string SoundServer::NullSinkModule(const std::string& name) const {
  return "module-null-sink sink_name=" + name + " rate=" + std::to_string(stack_.sampleRate) +
         " format=s16le channels=2 channel_map=front-left,front-right";
}

std::map<std::string, std::string> SoundServer::Environment() const {
  return {{"PULSE_SERVER", "unix:" + folder_.Path("native")},
          {"PULSE_RUNTIME_PATH", folder_.Path("runtime")},
          // Where a PipeWire daemon's socket lies, as on a desktop: a program that speaks to the
          // daemon itself finds this one's, and none beside a PulseAudio.
          {"PIPEWIRE_RUNTIME_DIR", folder_.Path("runtime")},
          {"PIPEWIRE_REMOTE", ""},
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

bool SoundServer::Failed(const std::string& failure) {
  failure_ = failure;
  std::fprintf(stderr, "%s sound server: %s\n", stack_.Name().c_str(), failure.c_str());
  return false;
}

bool SoundServer::Start() {
  failure_.clear();
  running_ = processes_->Start(failure_);
  if (!running_) return Failed(failure_);
  for (const std::string& sink : addedSinks_) {
    int status = -1;
    Pactl(LoadModule(NullSinkModule(sink)), &status);
    if (status != 0) running_ = Failed("pactl could not load the sink " + sink + " again");
  }
  // PipeWire's session manager picks the default sink itself, and keeps the one last chosen.
  running_ = running_ && SetDefaultSink(kSink);
  return running_;
}

void SoundServer::Stop() {
  processes_->Stop();
  running_ = false;
}

bool SoundServer::Restart() {
  Stop();
  return Start();
}

void SoundServer::Hang() {
  if (const pid_t serving = processes_->Serving(); serving > 0) kill(serving, SIGSTOP);
}

void SoundServer::Answer() {
  if (const pid_t serving = processes_->Serving(); serving > 0) kill(serving, SIGCONT);
}

// mkdtemp made the folder for its owner alone. 0711 lets others pass through to a path they know,
// such as the socket, without listing the folder.
void SoundServer::OpenToEveryone() const { chmod(folder_.Path().c_str(), 0711); }

std::string SoundServer::Pactl(const std::vector<std::string>& arguments, int* status) const {
  std::vector<std::string> argv{"pactl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunTool(argv, Environment(), status, kChangePatience);
}

bool SoundServer::AddSink(const std::string& name) {
  int status = -1;
  Pactl(LoadModule(NullSinkModule(name)), &status);
  if (status != 0) return Failed("pactl could not load the sink " + name);
  addedSinks_.push_back(name);
  const auto listed = [&] {
    std::istringstream sinks(Pactl({"list", "short", "sinks"}));
    for (std::string line; std::getline(sinks, line);)
      if (line.find("\t" + name + "\t") != std::string::npos) return true;
    return false;
  };
  return WaitFor(listed) || Failed("waited for the sink " + name + " to be listed");
}

std::string SoundServer::DefaultSink() const { return Trimmed(Pactl({"get-default-sink"})); }

bool SoundServer::SetDefaultSink(const std::string& name) {
  // A server just started may not list its sinks yet: asked again until it takes it.
  int status = -1;
  const bool taken = WaitFor([&] {
    Pactl({"set-default-sink", name}, &status);
    return status == 0 && DefaultSink() == name;
  });
  if (taken) return true;
  if (status != 0) return Failed("pactl could not make " + name + " the default sink");
  return Failed("waited for the default sink to be " + name + ", it is " + DefaultSink());
}

bool SoundServer::MoveStreamsOf(pid_t program, const std::string& sink) {
  // "Sink Input #12" opens each stream's entry; its properties name the process that plays it.
  std::istringstream listing(Pactl({"list", "sink-inputs"}));
  const std::string owner = "application.process.id = \"" + std::to_string(program) + "\"";
  std::vector<std::string> streams;
  std::string current;
  for (std::string line; std::getline(listing, line);) {
    if (line.rfind("Sink Input #", 0) == 0) current = line.substr(12);
    if (line.find(owner) != std::string::npos && !current.empty()) streams.push_back(current);
  }
  if (streams.empty()) return Failed("no stream of process " + std::to_string(program) + " to move");
  for (const std::string& stream : streams) {
    int status = -1;
    Pactl({"move-sink-input", stream, sink}, &status);
    if (status != 0) return Failed("pactl could not move stream " + stream + " to " + sink);
  }
  return true;
}

bool SoundServer::SuspendSink(const std::string& sink, bool suspended) {
  int status = -1;
  Pactl({"suspend-sink", sink, suspended ? "1" : "0"}, &status);
  return status == 0 || Failed("pactl could not " + std::string(suspended ? "suspend " : "resume ") + sink);
}

std::unique_ptr<ChildProcess> SoundServer::Record(const std::string& path, const std::string& sink) const {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"parec", "--device=" + sink + ".monitor", "--rate=" + std::to_string(stack_.sampleRate),
                               "--format=s16le", "--channels=2", "--latency-msec=20",
                               // It stays where it was put when the default sink changes:
                               // PipeWire's session manager would have it follow the default.
                               "--property=node.dont-reconnect=true"},
      Environment(), path, path + ".log");
}

}  // namespace e2e
