// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordedRun.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
// The first beats sound while the window and the audio stream are still settling.
constexpr auto kSettle = 3s;
constexpr std::size_t kFrameBytes = 2 * e2e::SoundServer::kChannels;

}  // namespace

RecordedRun::RecordedRun(const std::string& executable, const std::string& recordingName, e2e::SoundStack stack)
    : server(stack), app(desktop, executable), recordingPath_(recordingName.empty() ? "" : app.FilePath(recordingName)) {}

bool RecordedRun::Start(int tempo, const std::string& moreSettings, const std::string& title) {
  if (!desktop.Running() || !server.Running()) {
    std::fprintf(stderr, "no Xvfb or no sound server to measure with\n");
    return false;
  }
  if (!recordingPath_.empty()) {
    recorder_ = server.Record(recordingPath_);
    // A sink that nobody listened to closely renders its next two seconds ahead.
    std::this_thread::sleep_for(3s);
  }
  app.WriteSettings("[PENDULIX]\nTempo=" + std::to_string(tempo) + "\nBeats=4\n" + moreSettings);
  app.Start(server.Environment());
  if (!app.WaitForWindow(kPatience, title)) {
    std::fprintf(stderr, "no window: %s\n", app.Process().Errors().c_str());
    return false;
  }
  std::this_thread::sleep_for(kSettle);
  return true;
}

std::size_t RecordedRun::RecordedFrames() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(recordingPath_, error);
  return error ? 0 : static_cast<std::size_t>(size) / kFrameBytes;
}

std::optional<e2e::ExitStatus> RecordedRun::End() {
  app.Process().Signal(SIGTERM);
  const auto status = app.Process().WaitForExit(kPatience);
  recorder_.reset();
  return status;
}

}  // namespace bench
