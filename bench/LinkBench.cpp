// SPDX-License-Identifier: GPL-3.0-or-later
// Pendulix with Link on, in a network of its own (a network namespace: nothing leaves the
// machine), heard through a sound server of its own: how closely two copies click together,
// how soon a copy that joins clicks with the session, and what Link costs in processor time and
// wake-ups against the same copy with Link off.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "AudioRecording.h"
#include "ProcessStats.h"
#include "support/NetworkNamespace.h"
#include "support/PendulixApp.h"
#include "support/SoundServer.h"
#include "support/XvfbDesktop.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;
constexpr auto kCostWindow = 30s;
constexpr auto kHeardTogether = 20s;
constexpr double kTogetherMs = 1.0;
// From the second copy's first click: how soon the two are to click together.
constexpr double kSettleSeconds = 3.0;

std::string Linked(std::size_t peers) {
  return std::string("Pendulix \u2014 Link, ") + std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

bool StartIn(e2e::PendulixApp& app, const e2e::NetworkNamespace& network, const std::string& settings,
             const std::map<std::string, std::string>& environment, const std::string& title) {
  app.WriteSettings(settings);
  app.SetLauncher(network.Inside({}));
  app.Start(environment);
  if (app.WaitForWindow(kPatience, title)) return true;
  std::fprintf(stderr, "no window \"%s\": %s\n", title.c_str(), app.Process().Errors().c_str());
  return false;
}

void End(e2e::PendulixApp& app) {
  app.Process().Signal(SIGTERM);
  app.Process().WaitForExit(kPatience);
}

std::vector<double> ClickSeconds(const pendulix_tools::Recording& side) {
  std::vector<double> seconds;
  for (const double onset : pendulix_tools::FindOnsets(side, 0.2, side.FramesIn(0.05), side.FramesIn(0.1)))
    seconds.push_back(side.Seconds(onset));
  return seconds;
}

}  // namespace

int main() {
  e2e::XvfbDesktop desktop;
  e2e::SoundServer server(e2e::SoundServer::Sides::Apart);
  e2e::NetworkNamespace network;
  if (!desktop.Running() || !server.Running() || !network.Failure().empty()) {
    std::fprintf(stderr, "no desktop, sound server or network of its own: %s\n", network.Failure().c_str());
    return 1;
  }

  // The same copy, a while with Link off and a while with it on, alone in the session.
  for (const bool on : {false, true}) {
    e2e::PendulixApp app(desktop, PENDULIX_EXECUTABLE);
    if (!StartIn(app, network, on ? "[LINK]\nEnabled=1\n" : "", server.Environment(), on ? Linked(0) : "Pendulix"))
      return 1;
    std::this_thread::sleep_for(3s);
    const auto before = bench::SampleProcess(app.Process().Pid());
    std::this_thread::sleep_for(kCostWindow);
    const auto after = bench::SampleProcess(app.Process().Pid());
    const char* name = on ? "on" : "off";
    std::printf("link_%s_process_cpu_s_per_minute: %.3f s\n", name, bench::CpuSecondsPerMinute(before, after));
    std::printf("link_%s_process_wakeups_per_second: %.1f /s\n", name, bench::WakeupsPerSecond(before, after));
    End(app);
  }

  // Two copies started apart, at tempi apart, each on a side of the sink.
  e2e::PendulixApp first(desktop, PENDULIX_EXECUTABLE), second(desktop, PENDULIX_EXECUTABLE);
  const std::string path = first.FilePath("heard.raw");
  auto recorder = server.Record(path);
  std::this_thread::sleep_for(3s);
  std::mt19937 random(std::random_device{}());
  if (!StartIn(first, network, "[PENDULIX]\nTempo=100\n[LINK]\nEnabled=1\n", server.Environment("left"), Linked(0)))
    return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(300, 1500)(random)));
  if (!StartIn(second, network, "[PENDULIX]\nTempo=137\n[LINK]\nEnabled=1\n", server.Environment("right"), Linked(1)))
    return 1;
  std::this_thread::sleep_for(kHeardTogether);
  End(first);
  End(second);
  recorder.reset();

  const auto heard = pendulix_tools::ReadRawRecording(path, server.SampleRate(), e2e::SoundServer::kChannels);
  const auto left = ClickSeconds(pendulix_tools::ChannelOf(heard, 0));
  const auto right = ClickSeconds(pendulix_tools::ChannelOf(heard, 1));
  if (left.size() < 10 || right.size() < 10) {
    std::fprintf(stderr, "too few clicks heard: %zu and %zu\n", left.size(), right.size());
    return 1;
  }
  // Each click of the second against the nearest of the first; the last ones may be cut off.
  std::vector<double> apart;
  for (const double click : right) {
    if (click > std::min(left.back(), right.back()) - 0.5) break;
    double nearest = left.front();
    for (const double other : left)
      if (std::abs(other - click) < std::abs(nearest - click)) nearest = other;
    apart.push_back(std::abs(nearest - click) * 1000);
  }
  // Together from the first click after which every click is within a millisecond.
  std::size_t together = apart.size();
  while (together > 0 && apart[together - 1] <= kTogetherMs) --together;
  const double converged = together < apart.size() ? right[together] - right.front() : -1;
  std::printf("link_converge_after_join_s: %.2f s\n", converged);
  // The phase error over every click from the settling time on, whether within a millisecond
  // or not: clicks chosen by the millisecond could never show one beyond it.
  std::vector<double> settled;
  for (std::size_t k = 0; k < apart.size(); ++k)
    if (right[k] >= right.front() + kSettleSeconds) settled.push_back(apart[k]);
  if (!settled.empty()) {
    std::printf("link_phase_error_p50_ms: %.3f ms\n", pendulix_tools::Percentile(settled, 0.5));
    std::printf("link_phase_error_p99_ms: %.3f ms\n", pendulix_tools::Percentile(settled, 0.99));
    std::printf("link_phase_error_max_ms: %.3f ms\n", *std::max_element(settled.begin(), settled.end()));
    std::printf("link_phase_error_clicks: %zu clicks\n", settled.size());
  }
  return 0;
}
