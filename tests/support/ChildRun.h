// SPDX-License-Identifier: GPL-3.0-or-later
// Part of a test run in a child process of its own: as another user, under a limit that would
// harm the test program, or beside another process that uses the same file.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

inline constexpr uid_t kNobody = 65534;  // and its group, nogroup
// WaitForChild's answer for a child still running when the time was up; it is then killed.
inline constexpr int kChildHung = -1000;

// Forks; the child runs `body` and ends with its result at once, without exit handlers (a leak
// check at exit would run under the child's limits). The child's pid.
inline pid_t Spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int result = body();
    std::fflush(nullptr);
    _exit(result);
  }
  return pid;
}

// The child's exit code, -signal when a signal ended it, or kChildHung.
inline int WaitForChild(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return kChildHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

inline int RunInChild(const std::function<int()>& body) { return WaitForChild(Spawn(body)); }

// In a child: becomes the user nobody, group nogroup and no other. Takes root.
inline bool BecomeNobody() {
  const gid_t group = kNobody;
  return setgroups(1, &group) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}
