// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessStats.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace bench {
namespace {

std::string Proc(pid_t pid, const std::string& name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The name must start the line, so "voluntary_ctxt_switches" doesn't match the "nonvoluntary"
// line. `stol` skips the blanks before the number and stops at a unit such as "kB". A file that
// can't be opened, or one without the field, gives 0.
long StatusField(const std::string& path, const std::string& field) {
  std::ifstream status(path);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

}  // namespace

ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  sample.taken = std::chrono::steady_clock::now();
  // Fields 14 and 15 of stat, after the command name in parentheses.
  std::ifstream statFile(Proc(pid, "stat"));
  std::string stat((std::istreambuf_iterator<char>(statFile)), {});
  // The command name may itself hold spaces and parentheses, so the last ')' is the one that ends
  // it. Skipping two characters from there lands on field 3, where the count below begins.
  const auto afterName = stat.rfind(')');
  if (afterName != std::string::npos) {
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
      if (index >= 14) ticks += std::stol(field);
    // At 100 ticks a second, 150 user and 50 system ticks make 2.0 seconds.
    sample.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  if (DIR* tasks = opendir(Proc(pid, "task").c_str())) {
    while (dirent* entry = readdir(tasks)) {
      const std::string tid = entry->d_name;
      if (tid == "." || tid == "..") continue;
      const std::string status = Proc(pid, "task/" + tid + "/status");
      // A thread that ends after it was listed adds 0, as its status can no longer be opened.
      sample.switches += StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
    }
    closedir(tasks);
  }
  return sample;
}

// `VmRSS` is in kilobytes: 20480 gives 20 MB.
double ResidentMegabytes(pid_t pid) { return static_cast<double>(StatusField(Proc(pid, "status"), "VmRSS")) / 1024; }

int OpenDescriptors(pid_t pid) {
  int count = 0;
  if (DIR* descriptors = opendir(Proc(pid, "fd").c_str())) {
    while (dirent* entry = readdir(descriptors))
      if (entry->d_name[0] != '.') ++count;
    closedir(descriptors);
  }
  return count;
}

// The samples must be some time apart, as the span divides. Half a second of processor time over
// 30 seconds gives 1.0.
double CpuSecondsPerMinute(const ProcessSample& before, const ProcessSample& after) {
  const double seconds = std::chrono::duration<double>(after.taken - before.taken).count();
  return (after.cpuSeconds - before.cpuSeconds) * 60 / seconds;
}

double WakeupsPerSecond(const ProcessSample& before, const ProcessSample& after) {
  const double seconds = std::chrono::duration<double>(after.taken - before.taken).count();
  return static_cast<double>(after.switches - before.switches) / seconds;
}

}  // namespace bench
