// SPDX-License-Identifier: GPL-3.0-or-later
// The real pendulix executable beating on an Xvfb and a sound server of its own, what the
// server plays recorded from before the first beat if asked: how the benchmarks that listen
// start.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "support/ChildProcess.h"
#include "support/PendulixApp.h"
#include "support/SoundServer.h"
#include "support/XvfbDesktop.h"

namespace bench {

class RecordedRun {
 public:
  // The recording is `recordingName` in the program's own folder; none without a name (a
  // benchmark that records in its own way).
  RecordedRun(const std::string& executable, const std::string& recordingName = "", e2e::SoundStack stack = {});

  // Starts the program at `tempo`, 4 beats a bar, with `moreSettings` after those in its file,
  // and waits for its window (under `title`) and for a few beats; false, with the reason on stderr, when there
  // is no desktop, no server or no window.
  bool Start(int tempo, const std::string& moreSettings = "", const std::string& title = "Pendulix");
  // Frames recorded so far: the recorder writes in real time.
  std::size_t RecordedFrames() const;
  // Asks the program to end (SIGTERM), waits for it and ends the recording.
  std::optional<e2e::ExitStatus> End();

  const std::string& RecordingPath() const { return recordingPath_; }

  e2e::XvfbDesktop desktop;
  e2e::SoundServer server;
  e2e::PendulixApp app;

 private:
  const std::string recordingPath_;
  std::unique_ptr<e2e::ChildProcess> recorder_;
};

}  // namespace bench
