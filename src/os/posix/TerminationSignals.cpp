// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP taken with sigwait on a thread of their own; SIGPIPE ignored.
#include "TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace os {

void TakeTerminationSignals(void (*requested)(int status)) {
  // A status line into a pipe whose reader has gone costs the line, not the settings.
  signal(SIGPIPE, SIG_IGN);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals, requested] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) == 0) requested(128 + received);
    }
  }).detach();
}

}  // namespace os
