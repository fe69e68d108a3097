// SPDX-License-Identifier: GPL-3.0-or-later
// What a running process costs, read from /proc: processor time, wake-ups of all its
// threads, resident memory, open descriptors.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace bench {

struct ProcessSample {
  std::chrono::steady_clock::time_point taken;
  double cpuSeconds = 0;  // user and system time of all its threads so far
  long switches = 0;      // context switches of its living threads so far, voluntary or not
};

ProcessSample SampleProcess(pid_t pid);
double ResidentMegabytes(pid_t pid);
int OpenDescriptors(pid_t pid);

// Processor seconds a minute and wake-ups a second between two samples.
double CpuSecondsPerMinute(const ProcessSample& before, const ProcessSample& after);
double WakeupsPerSecond(const ProcessSample& before, const ProcessSample& after);

}  // namespace bench
