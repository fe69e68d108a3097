// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread's priority on Windows: the multimedia scheduler's "Pro Audio" task where
// avrt.dll offers it, else the highest priority of the process's class. Held as long as the
// object lives, on the thread that made it.
#pragma once

#include <windows.h>

namespace synth {

class AudioThreadPriority {
 public:
  AudioThreadPriority();
  ~AudioThreadPriority();
  AudioThreadPriority(const AudioThreadPriority&) = delete;
  AudioThreadPriority& operator=(const AudioThreadPriority&) = delete;

 private:
  HMODULE avrt_ = nullptr;
  HANDLE task_ = nullptr;
};

}  // namespace synth
