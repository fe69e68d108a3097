// SPDX-License-Identifier: GPL-3.0-or-later
// The beat thread on the real clock into a recording MIDI device, at tempo 250: how late and
// how even the beats are, and what the beating costs.
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Main.h"
#include "support/BareMainForm.h"
#include "backends/headless/RecordingMidi.h"
#include "os/Waiting.h"

namespace {

constexpr int kBeats = 121;  // 120 intervals
constexpr Word kInterval = 240;

double ProcessCpuMs() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6;
}

// Context switches of every thread but the main one: the beat thread's wake-ups.
long OtherThreadsSwitches() {
  long total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  const std::string self = std::to_string(getpid());
  while (dirent* entry = readdir(tasks)) {
    const std::string tid = entry->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  closedir(tasks);
  return total;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Counts the beats as their lamp updates arrive, so that waiting for them costs nothing.
class CountingForm : public TFMain {
 public:
  using TFMain::TFMain;
  int beats = 0;
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_LAMPUPDATE && FBeatLamp) ++beats;
    TFMain::Dispatch(message);
  }
};

}  // namespace

int main() {
  auto device = std::make_shared<headless::RecordingMidiDevice>();
  headless::SetMidiMapper(device);
  auto* form = MakeBareMainForm<CountingForm>();
  FMain = form;
  FMain->MOInterface->SetActive(true);
  auto* thread = MakeTickThread(kInterval, 4);

  const double cpuStart = ProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  thread->Resume();
  os::WaitServingSentMessages([&] { return form->beats >= kBeats; });
  const long switches = OtherThreadsSwitches();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuMs = ProcessCpuMs() - cpuStart;
  EndBeat(thread, form);

  std::vector<std::chrono::steady_clock::time_point> beats;
  for (const auto& m : device->Messages())
    if ((m.Status() & 0xF0) == 0x90) beats.push_back(m.time);
  std::vector<double> intervals;
  for (std::size_t i = 1; i < beats.size(); ++i)
    intervals.push_back(std::chrono::duration<double, std::milli>(beats[i] - beats[i - 1]).count());
  double lateness = 0;
  for (double interval : intervals) lateness += interval - kInterval;
  lateness /= static_cast<double>(intervals.size());
  const double median = Percentile(intervals, 0.5);
  std::vector<double> deviations;
  for (double interval : intervals) deviations.push_back(std::abs(interval - median));

  std::printf("beat_lateness_mean_ms: %.3f ms\n", lateness);
  std::printf("beat_interval_jitter_p99_ms: %.3f ms\n", Percentile(deviations, 0.99));
  std::printf("beat_cpu_ms_per_minute: %.1f ms\n", cpuMs / (seconds / 60.0));
  std::printf("beat_wakeups_per_second: %.1f 1/s\n", static_cast<double>(switches) / seconds);
  return 0;
}
