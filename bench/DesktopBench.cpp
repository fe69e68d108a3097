// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the real pendulix executable on an Xvfb of its own, playing into SDL's disk audio
// driver: how soon its window is up and its first click sounds, how much memory it holds, and
// what beating with the window shown costs the processor, at zoom 1 and at the largest zoom.
// Prints `name: value unit` lines.
//
//   desktop_bench [PENDULIX]    (the executable of this build by default)
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/PendulixApp.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 5;
constexpr auto kPatience = 10s;
constexpr auto kCpuWindow = 20s;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Where the first sound begins in a raw recording that is still being written; the moment it
// was seen.
class FirstSoundWatcher {
 public:
  explicit FirstSoundWatcher(std::string path) : path_(std::move(path)) {}
  // Reads what has been written since the last look.
  std::optional<Clock::time_point> Look() {
    if (found_) return found_;
    std::ifstream file(path_, std::ios::binary);
    if (!file) return std::nullopt;
    file.seekg(static_cast<std::streamoff>(read_));
    char sample[2];
    while (file.read(sample, 2)) {
      read_ += 2;
      if (sample[0] != 0 || sample[1] != 0) return found_ = Clock::now();
    }
    return std::nullopt;
  }

 private:
  std::string path_;
  std::size_t read_ = 0;
  std::optional<Clock::time_point> found_;
};

// The top-level window mapped with this title, from the events of the root window.
class MapWatcher {
 public:
  explicit MapWatcher(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_) {
      XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
      XSync(display_, False);
    }
  }
  ~MapWatcher() {
    if (display_) XCloseDisplay(display_);
  }
  bool Ready() const { return display_ != nullptr; }
  // The mapped window's place, once it has come.
  std::optional<std::pair<int, int>> Look(const std::string& title) {
    while (!place_ && XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != MapNotify) continue;
      if (Name(event.xmap.window) == title) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, event.xmap.window, &attributes))
          place_ = std::pair{attributes.x, attributes.y};
      }
    }
    return place_;
  }

 private:
  // WM_NAME as the program wrote it, UTF-8 or not (XFetchName takes only a Latin-1 one).
  std::string Name(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display_, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      if (format == 8) name.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    return name;
  }

  ::Display* display_;
  std::optional<std::pair<int, int>> place_;
};

struct StartUp {
  double toWindowMs = 0;
  double toFirstClickMs = 0;
};

// One start of the program to its window painted with the skin and its first click recorded.
std::optional<StartUp> MeasureStartUp(const e2e::XvfbDesktop& desktop, const std::string& executable) {
  const e2e::Screenshot skin = e2e::SkinImage("PENDU");
  e2e::PendulixApp app(desktop, executable);
  MapWatcher maps(desktop.Display());
  if (!maps.Ready()) return std::nullopt;
  FirstSoundWatcher sound(app.FilePath("audio.raw"));
  const auto started = Clock::now();
  app.Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", app.FilePath("audio.raw")}});
  std::optional<Clock::time_point> painted;
  std::optional<Clock::time_point> clicked;
  while ((!painted || !clicked) && Clock::now() - started < kPatience) {
    if (!painted) {
      if (const auto place = maps.Look("Pendulix")) {
        const e2e::Screenshot shot = desktop.Capture(place->first, place->second, skin.width, skin.height);
        if (!shot.pixels.empty() && shot.SameIn(skin, 0, 0, skin.width, 20)) painted = Clock::now();
      }
    }
    if (!clicked) clicked = sound.Look();
    std::this_thread::sleep_for(1ms);
  }
  app.Process().Signal(SIGTERM);
  app.Process().WaitForExit(kPatience);
  if (!painted || !clicked) return std::nullopt;
  return StartUp{Milliseconds(*painted - started), Milliseconds(*clicked - started)};
}

double ResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

struct Running {
  double residentMb = 0;
  double cpuMsPerMinute = 0;
};

// A run of its own with `settings`: the memory after five seconds, then the processor time of
// beating with the window shown and the lamps flashing.
std::optional<Running> MeasureRunning(const e2e::XvfbDesktop& desktop, const std::string& executable,
                                      const std::string& settings) {
  e2e::PendulixApp app(desktop, executable);
  app.WriteSettings(settings);
  const auto started = Clock::now();
  app.Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}});
  if (!desktop.WaitForWindow("Pendulix", kPatience)) return std::nullopt;
  std::this_thread::sleep_until(started + 5s);
  Running running;
  running.residentMb = ResidentMegabytes(app.Process().Pid());
  const long cpuBefore = app.Process().CpuMilliseconds();
  const auto measuredFrom = Clock::now();
  std::this_thread::sleep_for(kCpuWindow);
  const double cpuMs = static_cast<double>(app.Process().CpuMilliseconds() - cpuBefore);
  const double minutes = std::chrono::duration<double>(Clock::now() - measuredFrom).count() / 60;
  running.cpuMsPerMinute = cpuMs / minutes;
  app.Process().Signal(SIGTERM);
  app.Process().WaitForExit(kPatience);
  return running;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [PENDULIX]\n", argv[0]);
    return 2;
  }
  const std::string executable = argc == 2 ? argv[1] : PENDULIX_EXECUTABLE;
  e2e::XvfbDesktop desktop;
  if (!desktop.Running()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }

  std::vector<double> toWindow, toFirstClick;
  for (int run = 0; run < kRuns; ++run) {
    if (const auto startUp = MeasureStartUp(desktop, executable)) {
      toWindow.push_back(startUp->toWindowMs);
      toFirstClick.push_back(startUp->toFirstClickMs);
    }
  }
  if (toWindow.empty()) {
    std::fprintf(stderr, "the window or the first click never came\n");
    return 1;
  }

  const auto plain = MeasureRunning(desktop, executable, "");
  const auto zoomed = MeasureRunning(desktop, executable, "[POSITION]\nZoom=4\n");
  if (!plain || !zoomed) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }

  std::printf("startup_to_window_ms: %.1f ms\n", Median(toWindow));
  std::printf("startup_to_first_click_ms: %.1f ms\n", Median(toFirstClick));
  std::printf("rss_mb_after_5s: %.1f MB\n", plain->residentMb);
  std::printf("cpu_ms_per_minute_window: %.1f ms\n", plain->cpuMsPerMinute);
  std::printf("rss_mb_after_5s_zoom_4: %.1f MB\n", zoomed->residentMb);
  std::printf("cpu_ms_per_minute_window_zoom_4: %.1f ms\n", zoomed->cpuMsPerMinute);
  return 0;
}
