// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include <algorithm>

#include "OptionalSettings.h"
#include "SettingsPath.h"
#include "SkinLayout.h"
#include "os/Identity.h"
#include "os/MidiPorts.h"
#include "os/Module.h"
#include "os/Time.h"
#include "vcl/ClassRegistry.h"
#include "vcl/TypInfo.h"

TFMain* FMain = nullptr;

namespace {
constexpr Byte kChannel = 9;

// The beat interval in whole milliseconds for a tempo, and its exact length.
Word IntervalFor(int tempo) { return static_cast<Word>(60000 / tempo); }
double PeriodFor(int tempo) { return 60000.0 / tempo; }

// A note number or velocity from the settings: its low 8 bits, kept within MIDI's data bytes.
// A byte of 128 or more is a status byte, which a synthesizer refuses or obeys (255 resets it).
Byte MidiDataByte(int setting) { return std::min<Byte>(static_cast<Byte>(setting), 127); }
constexpr DWORD kNoteOffDelay = 50;
constexpr std::int32_t kWakeUpLead = 20;
constexpr std::int32_t kPollSleep = 5;
constexpr std::int32_t kLongestSleep = 100;

// The nine skin bitmaps, each with the resource it is loaded from.
struct TSkinBitmap {
  TBitmap* TFMain::*field;
  const char* resourceName;
};
constexpr TSkinBitmap kSkinBitmaps[] = {
    {&TFMain::FBmpBack, "PENDU"},
    {&TFMain::FBmpOffUp, "OFF_UP"},
    {&TFMain::FBmpOffDown, "OFF_DOWN"},
    {&TFMain::FBmpPauseUp, "PAUSE_UP"},
    {&TFMain::FBmpPauseDown, "PAUSE_DOWN"},
    {&TFMain::FBmpGreenOff, "GREEN_OFF"},
    {&TFMain::FBmpGreenOn, "GREEN_ON"},
    {&TFMain::FBmpRedOff, "RED_OFF"},
    {&TFMain::FBmpRedOn, "RED_ON"},
};

// PAUSE and OFF: the press each stands for, where it is drawn and hit, its two faces, and
// whether it shows pressed while the mouse is held.
struct TSkinKey {
  TPressTarget target;
  skin::Place place;
  TBitmap* TFMain::*up;
  TBitmap* TFMain::*down;
  bool TFMain::*shownDown;
};
constexpr TSkinKey kPause{ptPause, skin::kPauseKey, &TFMain::FBmpPauseUp, &TFMain::FBmpPauseDown,
                          &TFMain::FPauseShownDown};
constexpr TSkinKey kOff{ptOff, skin::kOffKey, &TFMain::FBmpOffUp, &TFMain::FBmpOffDown, &TFMain::FOffShownDown};

bool On(const TSkinKey& key, int X, int Y) { return skin::HitBox(key.place).Contains(X, Y); }

const TSkinKey* KeyAt(int X, int Y) {
  for (const TSkinKey* key : {&kPause, &kOff})
    if (On(*key, X, Y)) return key;
  return nullptr;
}

const TSkinKey& KeyFor(TPressTarget target) { return target == ptOff ? kOff : kPause; }

void DrawKey(TFMain& form, const TSkinKey& key, bool down) {
  form.Canvas()->Draw(key.place.left, key.place.top, form.*(down ? key.down : key.up));
}

// Ctrl+Q, the desktop's key to quit a program, ends it as OFF does, every setting written
// back. The boxes hold the focus, so their key handlers take it.
bool QuitOnCtrlQ(TFMain& form, Word& Key, TShiftState Shift) {
  if (Key != 'Q' || !Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return false;
  Key = 0;
  form.Close();
  return true;
}
}  // namespace

TTickThread::TTickThread(bool CreateSuspended) : TThread(CreateSuspended) {
  SetPriority(tpHighest);
}

void TTickThread::Resume() {
  FResumes = FResumes + 1;
  TThread::Resume();
}

void TTickThread::Execute() {
  while (!Terminated()) Pass();
}

double TTickThread::Period() const {
  const Word interval = FInterval;
  const double period = FPeriod;
  // A pair caught between the main thread's two writes disagrees: the whole milliseconds hold.
  return period > 0 && static_cast<Word>(period) == interval ? period : interval;
}

void TTickThread::Pass() {
  const double period = Period();
  const Byte beats = FBeats;
  const ULONGLONG now64 = GetTickCount64();
  const auto now = static_cast<DWORD>(now64);
  const DWORD resumes = FResumes;
  const bool resumed = resumes != FResumesSeen;
  FResumesSeen = resumes;

  if (const std::optional<double> due = TakeDueBeat(now64, period, beats, resumed)) {
    FMain->FBeatLamp = true;
    FLastTick = now;
    // The note carries the moment the grid gave it, so that the device can sound it there.
    if (FBeat == 0) {
      FMain->MOInterface->NoteOn(kChannel, FMajorTick, FVelocity, DueTimeOf(*due));
      FMain->FAccentLamp = true;
    } else {
      FMain->MOInterface->NoteOn(kChannel, FMinorTick, FVelocity, DueTimeOf(*due));
    }
    FLastBeat = TLastBeat{DueTimeOf(*due), FBeat}.Word();
    // The count below would divide by 0, which C++ leaves undefined: the thread raises the
    // division by zero itself and ends with it, the beat of this pass sounded. The spin box
    // keeps a bar at 1 beat or more.
    if (beats == 0) throw EDivByZero();
    FBeat = static_cast<Byte>((FBeat + 1u) % beats);
    // Waits for the main thread: returns once it has served the message and drawn the lamps.
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  // No latch: this runs on every pass from 50 ms after a beat until the next one. Unsigned
  // differences stay right across the wrap of the tick count.
  if (now - FLastTick >= kNoteOffDelay) {
    FMain->FBeatLamp = false;
    if (FMain->FAccentLamp) {
      FMain->MOInterface->NoteOff(kChannel, FMajorTick, 0);
      FMain->FAccentLamp = false;
    } else {
      FMain->MOInterface->NoteOff(kChannel, FMinorTick, 0);
    }
    // Waits for the main thread, as above.
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  const std::int32_t sleep = SleepAfterPass(now);
  if (sleep >= 0) Sleep(static_cast<DWORD>(sleep));
}

std::optional<double> TTickThread::TakeDueBeat(ULONGLONG now, double period, Byte beats, bool resumed) {
  std::optional<os::BeatTimeline> timeline = Followed(FLinked ? LookAtSession(beats) : std::nullopt, resumed);
  // Onto the session's grid only within half a period after a beat of the own grid: the session's
  // first click at least half a click after that beat is then still ahead, and heard in its place.
  if (timeline && !FOnSession) {
    const std::optional<double> lastOwn = FGrid.LastDue();
    if (lastOwn && static_cast<double>(now) >= *lastOwn + period / 2) timeline.reset();
  }
  if (timeline.has_value() != FOnSession) {
    // The session joined or left, or its timeline is not followed or followed again: the beat
    // goes on from the last one, wherever it was sounded.
    if (timeline) {
      FSessionGrid.Restart(FGrid.LastDue());
    } else {
      FGrid.ContinueFrom(FSessionGrid.LastDue());
    }
    FOnSession = timeline.has_value();
  }
  if (!timeline) return FGrid.TakeDueBeat(now, period, resumed);
  const double latency = static_cast<double>(FMain->MOInterface->Latency()) / 1000.0;
  const std::optional<TSessionBeat> beat =
      FSessionGrid.TakeDueBeat(static_cast<double>(now), latency, *timeline, beats, resumed);
  if (!beat) return std::nullopt;
  // The bar is the session's.
  FBeat = beat->indexInBar;
  return beat->due;
}

std::optional<os::BeatTimeline> TTickThread::LookAtSession(Byte beats) {
  // The quantum depends on the tempo, which a look finds: a tempo that moved across the
  // fastest click asks for a second look.
  std::optional<os::BeatTimeline> timeline = os::BeatSessionTimeline(SessionQuantum(FSessionTempo, beats));
  if (timeline && SessionQuantum(timeline->tempo, beats) != timeline->quantum)
    timeline = os::BeatSessionTimeline(SessionQuantum(timeline->tempo, beats));
  if (timeline) FSessionTempo = timeline->tempo;
  return timeline;
}

std::optional<os::BeatTimeline> TTickThread::Followed(std::optional<os::BeatTimeline> timeline, bool resumed) {
  if (!FLinked || resumed) FTimelineCheck.Forget();
  if (!timeline) return timeline;
  const bool followed = FTimelineCheck.Follows(*timeline);
  if (followed != (FTimelineChanges % 2 == 0)) {
    FTimelineChanges = FTimelineChanges + 1;
    // The main thread says so: a line on stderr is no business of the beat's.
    if (const HWND window = FMain->WindowHandle()) PostMessage(window, WM_BEATSESSION, 0, 0);
  }
  if (!followed) timeline.reset();
  return timeline;
}

ULONGLONG TTickThread::NextDueTick() const {
  if (FOnSession)
    if (const std::optional<double> due = FSessionGrid.NextDue()) return DueTick(*due);
  return FGrid.NextDueTick(Period());
}

std::int32_t TTickThread::SleepAfterPass(DWORD now) const {
  const auto elapsed = static_cast<std::int32_t>(now - FLastTick);
  std::int32_t sleep = (static_cast<std::int32_t>(kNoteOffDelay) - elapsed) - kWakeUpLead;
  if (sleep < 0) {
    // Toward the next beat, with the tempo read afresh: a tempo set during this pass already
    // decides how long the thread waits. The tick is read afresh too, as the lamp messages
    // may have kept the pass waiting: the pass before the beat wakes at its due moment (on
    // the first tick at or after it), not a tick later.
    const ULONGLONG dueTick = NextDueTick();
    const auto ticksToBeat = static_cast<std::int64_t>(dueTick - GetTickCount64());
    if (ticksToBeat <= 0) return -1;  // due already: the next pass follows at once
    sleep = static_cast<std::int32_t>(std::min<std::int64_t>(ticksToBeat, kLongestSleep + kWakeUpLead)) - kWakeUpLead;
    if (sleep < 0) sleep = std::min<std::int32_t>(kPollSleep, static_cast<std::int32_t>(ticksToBeat));
  }
  if (sleep > kLongestSleep) sleep = kLongestSleep;
  return sleep;
}

// ---- TFMain: start-up, settings and shut-down

void TFMain::FormCreate(TObject*) {
  for (const TSkinBitmap& bitmap : kSkinBitmaps) this->*bitmap.field = new TBitmap;
  for (const TSkinBitmap& bitmap : kSkinBitmaps)
    (this->*bitmap.field)->LoadFromResourceName(HInstance, bitmap.resourceName);

  FIni = new TIniFile(SettingsPathFor(ParamStr(0)));
  SBTempo->SetValue(FIni->ReadInteger("PENDULIX", "Tempo", 120));
  SBBeats->SetValue(FIni->ReadInteger("PENDULIX", "Beats", 4));

  MOInterface->DefaultDevice = static_cast<Cardinal>(FIni->ReadInteger("MIDI", "Device", -1));
  // The device knows the program by the window's title, for its connection and its messages.
  os::SetApplicationName(Caption());
  FPortSetting = ReadPortSetting(*FIni);
  OpenMidiDevice();

  FTickThread = New<TTickThread>(true);
  FTickThread->FMinorTick = MidiDataByte(FIni->ReadInteger("MIDI", "MinorTick", 33));
  FTickThread->FMajorTick = MidiDataByte(FIni->ReadInteger("MIDI", "MajorTick", 37));
  FTickThread->FVelocity = MidiDataByte(FIni->ReadInteger("MIDI", "Velocity", 127));
  FTickThread->FPeriod = PeriodFor(SBTempo->Value());
  FTickThread->FInterval = IntervalFor(SBTempo->Value());
  FTickThread->FBeats = static_cast<Byte>(SBBeats->Value());
  FTickThread->Resume();

  FLink = new TLinkSession(*this);
  FLink->ReadSettings(*FIni);
}

void TFMain::FormShow(TObject*) {
  const int centredLeft = (Screen->DesktopWidth() - Width()) / 2;
  const int centredTop = (Screen->DesktopHeight() - Height()) / 2;
  SetLeft(FIni->ReadInteger("POSITION", "Left", centredLeft));
  SetTop(FIni->ReadInteger("POSITION", "Top", centredTop));
  // A place kept from a larger or a second monitor would bring the borderless window up where
  // it cannot be seen or dragged back.
  const RECT place = BoundsRect().ToRECT();
  if (!MonitorFromRect(&place, MONITOR_DEFAULTTONULL)) {
    SetLeft(centredLeft);
    SetTop(centredTop);
  }
  ApplyZoomSetting(*FIni);
  SBTempo->SetHeight(20);
  SBBeats->SetHeight(20);
  if (FLink) FLink->Start();
}

void TFMain::FormHide(TObject*) {
  FIni->WriteInteger("POSITION", "Left", Left());
  FIni->WriteInteger("POSITION", "Top", Top());
  WriteZoomSetting(*FIni);
}

void TFMain::FormDestroy(TObject*) {
  // A write that fails skips the writes after it; the thread and the device still go
  // before the failure is reported.
  try {
    FIni->WriteInteger("PENDULIX", "Tempo", SBTempo->Value());
    FIni->WriteInteger("PENDULIX", "Beats", SBBeats->Value());
    FIni->WriteInteger("MIDI", "Device", static_cast<int>(MOInterface->DefaultDevice));
    FIni->WriteInteger("MIDI", "MinorTick", FTickThread->FMinorTick);
    FIni->WriteInteger("MIDI", "MajorTick", FTickThread->FMajorTick);
    FIni->WriteInteger("MIDI", "Velocity", FTickThread->FVelocity);
    WritePortSetting(*FIni, FPortSetting);
    if (FLink) FLink->WriteSettings(*FIni);
  } catch (...) {
    ReleaseResources();
    throw;
  }
  ReleaseResources();
}

void TFMain::OpenMidiDevice() {
  // A port named in the settings wins over the number while such a port exists; DefaultDevice
  // keeps the number all the same, to be written back as it was.
  if (const auto port = FPortSetting ? os::FindMidiOutPort(*FPortSetting) : std::nullopt) {
    MOInterface->OpenDevice(*port);
  } else {
    MOInterface->SetActive(true);
  }
}

void TFMain::ReleaseResources() {
  if (FTickThread) {
    FTickThread->Terminate();
    FreeAndNil(FTickThread);
  }
  if (FLink) {
    FLink->Close();
    delete FLink;
    FLink = nullptr;
  }
  MOInterface->SetActive(false);
  for (const TSkinBitmap& bitmap : kSkinBitmaps) FreeAndNil(this->*bitmap.field);
  FreeAndNil(FIni);
}

// Empty on purpose: given a handler, the MIDI component reports a failed open or send here
// instead of raising EMidiOutError. Without a working device the form is still made and the
// beat and the lamps go on, silently; the beat thread is not ended by its first note.
void TFMain::MOInterfaceError(TObject*) {}

// ---- TFMain: the skinned window

void TFMain::FormPaint(TObject*) {
  Canvas()->Draw(0, 0, FBmpBack);
  if (FPaused) DrawKey(*this, kPause, true);
  DrawLamps();
}

void TFMain::DrawLamps() {
  Canvas()->Draw(skin::kGreenLamp.left, skin::kGreenLamp.top, FBeatLamp ? FBmpGreenOn : FBmpGreenOff);
  Canvas()->Draw(skin::kRedLamp.left, skin::kRedLamp.top, FAccentLamp ? FBmpRedOn : FBmpRedOff);
}

void TFMain::WMLampUpdate(TMessage&) { DrawLamps(); }

void TFMain::WMBeatSession(TMessage&) {
  if (FLink) FLink->SessionChanged();
}

void TFMain::FormMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // The press being followed goes on until its own button is let go; a press of that button
  // itself starts afresh, as after a release that never came.
  if (FMouseHeld && Button != FPressButton) return;
  FPressButton = Button;
  if (const TSkinKey* key = KeyAt(X, Y)) {
    DrawKey(*this, *key, true);
    FPressTarget = key->target;
    this->*key->shownDown = true;
  } else {
    // The drag area, and the bare plate between and beside the keys.
    FDragFormPos = TPoint{Left(), Top()};
    FDragMousePos = ClientToScreen(TPoint{X, Y});
    FPressTarget = ptMove;
  }
  FMouseHeld = true;
}

void TFMain::FormMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!FMouseHeld) return;
  if (FPressTarget == ptMove) {
    DragStep(X, Y);
    return;
  }
  // The pressed key shows down while the pointer is on it and up while it is off.
  const TSkinKey& key = KeyFor(FPressTarget);
  const bool on = On(key, X, Y);
  if (on == this->*key.shownDown) return;
  DrawKey(*this, key, on);
  this->*key.shownDown = on;
}

void TFMain::FormMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (FMouseHeld && Button != FPressButton) return;
  FMouseHeld = false;
  switch (FPressTarget) {
    case ptPause:
      if (On(kPause, X, Y)) {
        TogglePause();
      } else if (FPaused) {
        DrawKey(*this, kPause, true);
      }
      break;
    case ptOff:
      if (On(kOff, X, Y)) Close();
      break;
    case ptMove:
      break;
  }
}

void TFMain::DragStep(int X, int Y) {
  const TPoint pointer = ClientToScreen(TPoint{X, Y});
  const int newLeft = FDragFormPos.X + pointer.X - FDragMousePos.X;
  const int newTop = FDragFormPos.Y + pointer.Y - FDragMousePos.Y;
  SetWindowPos(Handle(), HWND{}, newLeft, newTop, Width(), Height(), 0);
}

void TFMain::TogglePause() {
  if (FPaused) {
    DrawKey(*this, kPause, false);
    FTickThread->Resume();
  } else {
    DrawKey(*this, kPause, true);
    // Waits for the beat thread to stand at its next sleep, serving its lamp messages meanwhile.
    FTickThread->Suspend();
  }
  FPaused = !FPaused;
  if (FLink) FLink->PauseToggled(FPaused);
}

// ---- TFMain: tempo and beats

void TFMain::SBTempoChange(TObject*) {
  if (!FTickThread) return;
  FTickThread->FPeriod = PeriodFor(SBTempo->Value());
  FTickThread->FInterval = IntervalFor(SBTempo->Value());
  if (FLink) FLink->TempoChosen(SBTempo->Value());
}

void TFMain::SBBeatsChange(TObject*) {
  if (!FTickThread) return;
  FTickThread->FBeats = static_cast<Byte>(SBBeats->Value());
}

void TFMain::SBTempoKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (QuitOnCtrlQ(*this, Key, Shift) || Key != VK_RETURN) return;
  SBTempoChange(nullptr);
  SBTempo->SelectAll();
}

void TFMain::SBBeatsKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (QuitOnCtrlQ(*this, Key, Shift) || Key != VK_RETURN) return;
  SBBeatsChange(nullptr);
  SBBeats->SelectAll();
}

void TFMain::SBTempoKeyPress(TObject* Sender, AnsiChar& Key) {
  if (Key == ' ') {
    Key = 0;
    TogglePause();
  } else if (Key == 't' || Key == 'T') {
    Key = 0;
    // A held key repeats; only its press is a tap.
    const auto* box = dynamic_cast<TWinControl*>(Sender);
    if (!box || !(HIWORD(box->KeyData()) & KF_REPEAT)) TapTempo();
  } else if (Key == 'l' || Key == 'L') {
    Key = 0;
    const auto* box = dynamic_cast<TWinControl*>(Sender);
    if (FLink && (!box || !(HIWORD(box->KeyData()) & KF_REPEAT))) FLink->Toggle();
  } else if (Key > ' ' && (Key < '0' || Key > '9')) {
    Key = 0;
  }
}

void TFMain::TapTempo() {
  const std::optional<int> tempo = FTapTempo.Tap(GetTickCount());
  if (!tempo) return;
  SBTempo->SetValue(*tempo);
  // As Enter commits: the box reports a value only when it differs from the one it reported
  // last, and a tempo committed with Enter since then may have left the beat elsewhere.
  SBTempoChange(nullptr);
}

// ---- TFMain: messages and published parts

void TFMain::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LAMPUPDATE:
      WMLampUpdate(Message);
      break;
    case WM_BEATSESSION:
      WMBeatSession(Message);
      break;
    default:
      TForm::Dispatch(Message);
  }
}

const TClassInfo& TFMain::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TFMain, TForm>("TFMain", [](auto& p) {
    p.Field("SBTempo", &TFMain::SBTempo);
    p.Field("SBBeats", &TFMain::SBBeats);
    p.Field("MOInterface", &TFMain::MOInterface);
    p.Method("FormCreate", &TFMain::FormCreate);
    p.Method("FormShow", &TFMain::FormShow);
    p.Method("FormHide", &TFMain::FormHide);
    p.Method("FormDestroy", &TFMain::FormDestroy);
    p.Method("MOInterfaceError", &TFMain::MOInterfaceError);
    p.Method("FormPaint", &TFMain::FormPaint);
    p.Method("FormMouseDown", &TFMain::FormMouseDown);
    p.Method("FormMouseMove", &TFMain::FormMouseMove);
    p.Method("FormMouseUp", &TFMain::FormMouseUp);
    p.Method("SBTempoChange", &TFMain::SBTempoChange);
    p.Method("SBBeatsChange", &TFMain::SBBeatsChange);
    p.Method("SBTempoKeyDown", &TFMain::SBTempoKeyDown);
    p.Method("SBBeatsKeyDown", &TFMain::SBBeatsKeyDown);
    p.Method("SBTempoKeyPress", &TFMain::SBTempoKeyPress);
  });
  return info;
}

const TClassInfo& TFMain::ClassInfo() const { return StaticClassInfo(); }

void TFMain::AfterConstruction() {
  // The classes that the form's description names.
  RegisterClasses({&TSpinBox::StaticClassInfo(), &TMOInterface::StaticClassInfo()});
  TForm::AfterConstruction();
}
