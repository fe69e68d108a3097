/*
 * Keeps the beat on a polling thread and mirrors it in the form's lamp flags. Each pass compares
 * the tick count with the last beat, sounds or ends a note, sets the flags, then sends
 * WM_LAMPUPDATE, which the form's Dispatch turns into DrawLamps. FMain links the two and is used
 * unchecked, so it must be set before the thread resumes.
 */
#include "Main.h"

#include "os/Time.h"

TFMain* FMain = nullptr;

namespace {
constexpr Byte kChannel = 9;
constexpr DWORD kNoteOffDelay = 50;
constexpr std::int32_t kWakeUpLead = 20;
constexpr std::int32_t kPollSleep = 5;
constexpr std::int32_t kLongestSleep = 100;
}  // namespace

TTickThread::TTickThread(bool CreateSuspended) : TThread(CreateSuspended) {
  SetPriority(tpHighest);
}

void TTickThread::Execute() {
  while (!Terminated()) Pass();
}

void TTickThread::Pass() {
  const Word interval = FInterval;
  const Byte beats = FBeats;
  const DWORD now = GetTickCount();

  // Unsigned differences stay right across the wrap of the tick count.
  if (now - FLastTick >= interval) {
    FMain->FBeatLamp = true;
    FLastTick = now;
    if (FBeat == 0) {
      FMain->MOInterface->NoteOn(kChannel, FMajorTick, FVelocity);
      FMain->FAccentLamp = true;
    } else {
      FMain->MOInterface->NoteOn(kChannel, FMinorTick, FVelocity);
    }
    if (beats == 0) throw EDivByZero();
    // With 4 beats, index 3 wraps to 0, the accented one; the modulo also brings the index back
    // into range after FBeats is lowered.
    FBeat = static_cast<Byte>((FBeat + 1u) % beats);
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  // No latch: this runs on every pass from 50 ms after a beat until the next one.
  if (now - FLastTick >= kNoteOffDelay) {
    FMain->FBeatLamp = false;
    // The accent flag tells which note is sounding, so it is read before being cleared; later
    // passes of the same beat take the other branch.
    if (FMain->FAccentLamp) {
      FMain->MOInterface->NoteOff(kChannel, FMajorTick, 0);
      FMain->FAccentLamp = false;
    } else {
      FMain->MOInterface->NoteOff(kChannel, FMinorTick, 0);
    }
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  const auto elapsed = static_cast<std::int32_t>(now - FLastTick);
  std::int32_t sleep = (static_cast<std::int32_t>(kNoteOffDelay) - elapsed) - kWakeUpLead;
  // Past the note-off, aim for the next beat: at interval 500 and elapsed 50 this gives 430, which
  // the cap cuts to 100, so a changed interval is noticed soon.
  if (sleep < 0) sleep = (static_cast<std::int32_t>(FInterval) - elapsed) - kWakeUpLead;
  if (sleep < 0) sleep = kPollSleep;
  if (sleep > kLongestSleep) sleep = kLongestSleep;
  Sleep(static_cast<DWORD>(sleep));
}

TFMain::TFMain(TComponent* AOwner) : TComponent(AOwner) {
  MOInterface = new TMOInterface(this);
  handle_ = CreateWindow(HWND{}, 0, 0, 144, 106, 0, [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    Dispatch(message);
    return message.Result;
  });
}

// The window's callback captures this form, so the window must not outlive it.
TFMain::~TFMain() { DestroyWindow(handle_); }

void TFMain::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_LAMPUPDATE:
      WMLampUpdate(message);
      break;
    default:
      TComponent::Dispatch(message);
  }
}

void TFMain::WMLampUpdate(TMessage&) { DrawLamps(); }

void TFMain::DrawLamps() {
  // The lamps are painted once the form has its skin; until then there is nothing to draw.
  [[maybe_unused]] const bool green = FBeatLamp;
  [[maybe_unused]] const bool red = FAccentLamp;
}
