// Entry point. Until the window is built, it sounds the beat engine alone: tempo 120, four
// beats a bar, on the default MIDI device, until Ctrl+C or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "Main.h"

namespace {
constexpr UINT WM_STOP = WM_APP + 2;

// Signals are taken by a thread of their own, which may safely post to the window.
void StopOnSignals(HWND window) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals, window] {
    int received = 0;
    sigwait(&signals, &received);
    PostMessage(window, WM_STOP, 0, 0);
  }).detach();
}
}  // namespace

int main() {
  std::puts("Pendulix: the window is not built yet, so this sounds the beat engine alone:");
  std::puts("tempo 120, 4 beats a bar, on the default MIDI device. Ctrl+C stops it.");

  FMain = new TFMain(nullptr);
  FMain->MOInterface->OnError = [](TObject*) {};
  FMain->MOInterface->SetActive(true);
  if (!FMain->MOInterface->FHandle) {
    std::printf("No MIDI device could be opened (%s); the beat runs silently.\n",
                FMain->MOInterface->GetErrorText().c_str());
  }

  auto* thread = New<TTickThread>(true);
  thread->FMinorTick = 33;
  thread->FMajorTick = 37;
  thread->FVelocity = 127;
  thread->FInterval = 60000 / 120;
  thread->FBeats = 4;
  StopOnSignals(FMain->WindowHandle());
  thread->Resume();

  MSG message;
  while (GetMessage(&message, HWND{}, 0, 0)) {
    if (message.message == WM_STOP) break;
    DispatchMessage(&message);
  }

  thread->Terminate();
  thread->Free();
  FMain->MOInterface->SetActive(false);
  FMain->Free();
  std::puts("Stopped.");
  return 0;
}
