// SPDX-License-Identifier: GPL-3.0-or-later
// What the settings file costs: the six reads of start-up, the two of the first show, and the
// eight writes of shut-down, each of which replaces the file and waits for the disk.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vcl/IniFiles.h"

namespace {

struct Key {
  const char* section;
  const char* name;
  int value;
};
constexpr Key kKeys[] = {{"POSITION", "Left", 440},  {"POSITION", "Top", 331},
                         {"PENDULIX", "Tempo", 120}, {"PENDULIX", "Beats", 4},
                         {"MIDI", "Device", -1},     {"MIDI", "MinorTick", 33},
                         {"MIDI", "MajorTick", 37},  {"MIDI", "Velocity", 127}};

template <class Work>
double MedianMicroseconds(int runs, Work work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace

int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "pendulix-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  TIniFile ini(folder + "/pendulix.ini");

  const double writes = MedianMicroseconds(21, [&] {
    for (const Key& key : kKeys) ini.WriteInteger(key.section, key.name, key.value);
  });
  const double reads = MedianMicroseconds(201, [&] {
    int sum = 0;
    for (const Key& key : kKeys) sum += ini.ReadInteger(key.section, key.name, 0);
    if (sum == 0) std::puts("unexpected");
  });

  std::printf("settings_shutdown_writes_ms: %.2f ms\n", writes / 1000);
  std::printf("settings_write_one_key_ms: %.2f ms\n", writes / 1000 / std::size(kKeys));
  std::printf("settings_all_reads_us: %.1f us\n", reads);
  std::filesystem::remove_all(folder);
  return 0;
}
