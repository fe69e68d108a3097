// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows executable under wine beside the Linux executable, in the same run: each at tempi
// 120 and 250 on an Xvfb and a private PulseAudio at 48 kHz of its own (wine's PulseAudio driver
// under the exe's WASAPI stream), recorded from the server's output. Prints `name: value unit`
// lines, each name after its tempo and side: how the clicks fall on the grid, how long from the
// process's start to the window and to the first click, and the processor time it costs.
//
// Both sides play sticks and the metronome click (notes 31 and 33), which fall silent before
// the next beat, so that each click is timed by its first sample out of digital silence; the
// grid is timed on the unaccented clicks alone, as each note's sample has a lead-in of its own.
//
//   wine_bench [SECONDS] [TEMPO ...]   (60 s, 120 250)
#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "ProcessStats.h"
#include "TimedRecorder.h"
#include "support/PendulixApp.h"
#include "support/SkinPoints.h"
#include "support/SoundServer.h"
#include "support/XvfbDesktop.h"

namespace {

using namespace std::chrono_literals;
using e2e::PendulixApp;
using e2e::SoundServer;
using Moment = std::chrono::steady_clock::time_point;

// wine's first start in a prefix, its server starting too, takes some seconds on a busy machine.
constexpr auto kWindowPatience = 60s;
constexpr auto kEndPatience = 20s;
// A sink that nobody listened to renders its next two seconds ahead: what plays before then
// never reaches the recorder.
constexpr auto kRecorderSettle = 3s;
constexpr int kDefaultTempi[] = {120, 250};

double Milliseconds(Moment::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A process of wine's in `prefix`, found by the WINEPREFIX it inherited.
struct WineProcess {
  pid_t pid;
  std::string name;  // its command name: "wineserver", "pendulix.exe", "explorer.exe", ...
};

std::vector<WineProcess> WineProcesses(const std::string& prefix) {
  std::vector<WineProcess> found;
  const std::string wanted = "WINEPREFIX=" + prefix;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    const std::string environment = ReadWhole(base + "/environ");
    bool inPrefix = false;
    std::size_t at = 0;
    while (at < environment.size() && !inPrefix) {
      const std::size_t end = std::min(environment.find('\0', at), environment.size());
      inPrefix = environment.compare(at, end - at, wanted) == 0;
      at = end + 1;
    }
    if (!inPrefix) continue;
    std::string name = ReadWhole(base + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found.push_back({pid, name});
  }
  closedir(proc);
  return found;
}

void EndWine(const std::string& prefix) {
  const std::string command = "WINEPREFIX='" + prefix + "' wineserver -k >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    // Nothing was running.
  }
}

// Processor seconds a minute of the processes together, between two samplings a span apart.
double CpuSecondsPerMinute(const std::vector<pid_t>& pids, const std::vector<bench::ProcessSample>& before,
                           const std::vector<bench::ProcessSample>& after) {
  double total = 0;
  for (std::size_t i = 0; i < pids.size(); ++i) total += bench::CpuSecondsPerMinute(before[i], after[i]);
  return total;
}

std::vector<bench::ProcessSample> Sample(const std::vector<pid_t>& pids) {
  std::vector<bench::ProcessSample> samples;
  for (pid_t pid : pids) samples.push_back(bench::SampleProcess(pid));
  return samples;
}

struct Run {
  double toWindowMs = 0;
  double toFirstClickMs = 0;
  pendulix_tools::Recording recording;
  std::vector<std::size_t> clicks;
  // The program's own process; under wine, the exe's process and wineserver together, and
  // every process of the prefix (with the desktop process that serves the display, the
  // services and the device host).
  double cpuProgram = 0;
  double cpuAllWine = 0;
  double cpuExe = 0;  // under wine, the exe's process alone
  double wakeupsProgram = 0;
  double residentMegabytes = 0;
  std::string wineCounted;
};

// What the exe's process is called in /proc: wine's loader takes on the exe's name.
bool IsTheExe(const WineProcess& process) { return process.name.find("pendulix") != std::string::npos; }
// "wineserver64" of a 64-bit wine.
bool IsTheServer(const WineProcess& process) { return process.name.rfind("wineserver", 0) == 0; }

std::optional<Run> Measure(const std::string& executable, const std::optional<PendulixApp::Windows>& windows, int tempo,
                           std::chrono::seconds span) {
  e2e::XvfbDesktop desktop;
  SoundServer server({e2e::SoundServerKind::PulseAudio, 48000});
  if (!desktop.Running() || !server.Running()) {
    std::fprintf(stderr, "no Xvfb or no sound server to measure with: %s\n", server.Failure().c_str());
    return std::nullopt;
  }
  std::optional<PendulixApp> app;
  if (windows) {
    app.emplace(desktop, executable, *windows);
  } else {
    app.emplace(desktop, executable);
  }
  app->WriteSettings("[PENDULIX]\nTempo=" + std::to_string(tempo) + "\nBeats=4\n[MIDI]\nMajorTick=31\nMinorTick=33\n");
  bench::TimedRecorder recorder(server.Environment().at("PULSE_SERVER"), "test.monitor", server.SampleRate(),
                                SoundServer::kChannels);
  if (!recorder.Start()) return std::nullopt;
  std::this_thread::sleep_for(kRecorderSettle);

  Run run;
  const Moment started = std::chrono::steady_clock::now();
  app->Start(server.Environment());
  const auto window = app->WaitForWindow(kWindowPatience);
  run.toWindowMs = Milliseconds(std::chrono::steady_clock::now() - started);
  if (!window) {
    std::fprintf(stderr, "no window from %s: %s\n", executable.c_str(), app->Process().Errors().c_str());
    return std::nullopt;
  }
  std::this_thread::sleep_for(1s);

  std::vector<pid_t> program{app->Process().Pid()};
  std::vector<pid_t> all = program;
  pid_t exePid = app->Process().Pid();
  if (windows) {
    program.clear();
    all.clear();
    for (const WineProcess& process : WineProcesses(windows->prefix)) {
      all.push_back(process.pid);
      run.wineCounted += (run.wineCounted.empty() ? "" : " ") + process.name;
      if (IsTheExe(process)) exePid = process.pid;
      if (IsTheExe(process) || IsTheServer(process)) program.push_back(process.pid);
    }
    if (program.size() != 2) std::fprintf(stderr, "wine's processes: %s (not one exe and one server)\n", run.wineCounted.c_str());
  }
  const auto exeBefore = bench::SampleProcess(exePid);
  const auto programBefore = Sample(program);
  const auto allBefore = Sample(all);
  std::this_thread::sleep_for(span);
  const auto exeAfter = bench::SampleProcess(exePid);
  const auto programAfter = Sample(program);
  const auto allAfter = Sample(all);
  run.cpuExe = bench::CpuSecondsPerMinute(exeBefore, exeAfter);
  run.cpuProgram = CpuSecondsPerMinute(program, programBefore, programAfter);
  run.cpuAllWine = CpuSecondsPerMinute(all, allBefore, allAfter);
  for (std::size_t i = 0; i < program.size(); ++i)
    run.wakeupsProgram += bench::WakeupsPerSecond(programBefore[i], programAfter[i]);
  run.residentMegabytes = bench::ResidentMegabytes(exePid);

  app->Click(pendulix_tests::kOffClick.x, pendulix_tests::kOffClick.y);
  if (!app->Process().WaitForExit(kEndPatience)) {
    std::fprintf(stderr, "%s did not end after OFF\n", executable.c_str());
    return std::nullopt;
  }
  recorder.Stop();
  if (windows) EndWine(windows->prefix);

  run.recording = recorder.Recording();
  run.clicks = pendulix_tools::FindClicks(run.recording);
  if (run.clicks.empty()) {
    std::fprintf(stderr, "no clicks heard from %s\n", executable.c_str());
    return std::nullopt;
  }
  run.toFirstClickMs = Milliseconds(recorder.MomentOf(static_cast<double>(run.clicks.front())) - started);
  return run;
}

void Print(int tempo, const char* side, const Run& run) {
  const double period = 60000.0 / tempo;
  const auto& recording = run.recording;
  const auto& clicks = run.clicks;
  // The accents sound like the first click, the first beat of a bar. The first beat sounds
  // as the beat starts, before the window is up: the steady beat is timed from the second on.
  std::vector<std::size_t> minor;
  int misplacedAccents = 0;
  for (std::size_t i = 1; i < clicks.size(); ++i) {
    const bool accent = pendulix_tools::Likeness(recording, clicks[0], clicks[i], recording.FramesIn(0.02)) > 0.95;
    if (accent != (i % 4 == 0)) ++misplacedAccents;
    if (!accent) minor.push_back(clicks[i]);
  }
  // The last may be cut by the recording's end.
  if (!minor.empty()) minor.pop_back();
  std::vector<double> errors;
  double periods = 0;
  for (std::size_t k = 1; k < minor.size(); ++k) {
    const double interval = recording.Milliseconds(static_cast<double>(minor[k] - minor[k - 1]));
    const double whole = std::max(1.0, std::round(interval / period));
    periods += whole;
    errors.push_back(std::abs(interval - whole * period));
  }
  const double heardMs = minor.size() < 2 ? 0 : recording.Milliseconds(static_cast<double>(minor.back() - minor.front()));
  const double meanMinusPeriod = periods > 0 ? heardMs / periods - period : 0;
  std::printf("t%d.%s.clicks: %zu count\n", tempo, side, clicks.size());
  std::printf("t%d.%s.misplaced_accents: %d count\n", tempo, side, misplacedAccents);
  std::printf("t%d.%s.heard_mean_minus_period_ms: %+.4f ms\n", tempo, side, meanMinusPeriod);
  std::printf("t%d.%s.heard_interval_jitter_p99_ms: %.3f ms\n", tempo, side, pendulix_tools::Percentile(errors, 0.99));
  std::printf("t%d.%s.heard_interval_max_dev_ms: %.3f ms\n", tempo, side,
              errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end()));
  // How far the last timed click is from where the grid through the first puts it.
  std::printf("t%d.%s.heard_drift_ms: %+.3f ms\n", tempo, side, heardMs - periods * period);
  std::printf("t%d.%s.heard_span_s: %.1f s\n", tempo, side, heardMs / 1000);
  std::printf("t%d.%s.start_to_window_ms: %.0f ms\n", tempo, side, run.toWindowMs);
  std::printf("t%d.%s.start_to_first_click_ms: %.0f ms\n", tempo, side, run.toFirstClickMs);
  std::printf("t%d.%s.process_cpu_s_per_minute: %.3f s\n", tempo, side, run.cpuProgram);
  std::printf("t%d.%s.process_wakeups_per_second: %.1f 1/s\n", tempo, side, run.wakeupsProgram);
  std::printf("t%d.%s.rss_mb: %.1f MB\n", tempo, side, run.residentMegabytes);
  if (!run.wineCounted.empty()) {
    std::printf("t%d.%s.exe_process_cpu_s_per_minute: %.3f s\n", tempo, side, run.cpuExe);
    std::printf("t%d.%s.all_wine_processes_cpu_s_per_minute: %.3f s\n", tempo, side, run.cpuAllWine);
    std::fprintf(stderr, "tempo %d, %s: the process is the exe's and wineserver's together; all of wine's are: %s\n", tempo,
                 side, run.wineCounted.c_str());
  }
  std::fflush(stdout);
}

// Makes the bench's wine prefix (scripts/wine-run.sh does on first use) with the exe's console
// answer, so that no run's start-up includes it; ends what that left running.
bool MakePrefix(const PendulixApp::Windows& windows, const std::string& exe) {
  const std::string command = "PENDULIX_WINEPREFIX='" + windows.prefix + "' '" + windows.wineRun + "' '" + exe +
                              "' --help >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  EndWine(windows.prefix);
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto span = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 60);
  std::vector<int> tempi;
  for (int index = 2; index < argc; ++index) tempi.push_back(std::atoi(argv[index]));
  if (tempi.empty()) tempi.assign(std::begin(kDefaultTempi), std::end(kDefaultTempi));

  const std::string exe = PENDULIX_WINDOWS_BUILD "/pendulix.exe";
  const PendulixApp::Windows windows{PENDULIX_WINE_RUN, PENDULIX_WINE_PREFIX, {PENDULIX_WINDOWS_BUILD "/drums.sf2"}};
  if (!MakePrefix(windows, exe)) {
    std::fprintf(stderr, "%s --help did not answer under wine\n", exe.c_str());
    return 1;
  }
  for (int tempo : tempi) {
    const auto native = Measure(PENDULIX_EXECUTABLE, std::nullopt, tempo, span);
    if (!native) return 1;
    Print(tempo, "linux", *native);
    const auto wine = Measure(exe, windows, tempo, span);
    if (!wine) return 1;
    Print(tempo, "wine", *wine);
  }
  return 0;
}
