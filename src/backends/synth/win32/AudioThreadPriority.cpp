// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/win32/AudioThreadPriority.h"

namespace synth {
namespace {
using SetCharacteristics = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
using RevertCharacteristics = BOOL(WINAPI*)(HANDLE);

template <class Function>
Function Find(HMODULE module, const char* name) {
  // GetProcAddress gives a generic function pointer; this is the one the name stands for.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

AudioThreadPriority::AudioThreadPriority() {
  // Looked up, not linked: a system without the multimedia scheduler still runs the program.
  avrt_ = LoadLibraryW(L"avrt.dll");
  if (avrt_) {
    if (const auto set = Find<SetCharacteristics>(avrt_, "AvSetMmThreadCharacteristicsW")) {
      DWORD taskIndex = 0;
      task_ = set(L"Pro Audio", &taskIndex);
    }
  }
  if (!task_) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

AudioThreadPriority::~AudioThreadPriority() {
  if (task_) {
    if (const auto revert = Find<RevertCharacteristics>(avrt_, "AvRevertMmThreadCharacteristics")) revert(task_);
  }
  if (avrt_) FreeLibrary(avrt_);
}

}  // namespace synth
