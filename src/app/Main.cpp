#include "Main.h"

#include "SettingsPath.h"
#include "os/Module.h"
#include "os/Time.h"
#include "vcl/ClassRegistry.h"
#include "vcl/TypInfo.h"

TFMain* FMain = nullptr;

namespace {
constexpr Byte kChannel = 9;

// Where the skin is drawn, and where a press hits.
constexpr int kPauseX = 11, kOffX = 75, kButtonY = 67;
constexpr int kGreenX = 112, kGreenY = 26, kRedX = 112, kRedY = 47;

bool InButtonRow(int Y) { return Y >= 68 && Y <= 94; }
bool OnPause(int X, int Y) { return InButtonRow(Y) && X >= 12 && X <= 69; }
bool OnOff(int X, int Y) { return InButtonRow(Y) && X >= 76 && X <= 133; }

// The beat interval in milliseconds for a tempo, as the beat thread keeps it.
Word IntervalFor(int tempo) { return static_cast<Word>(60000 / tempo); }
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
    FBeat = static_cast<Byte>((FBeat + 1u) % beats);
    SendMessage(FMain->WindowHandle(), WM_LAMPUPDATE, 0, 0);
  }

  // No latch: this runs on every pass from 50 ms after a beat until the next one.
  if (now - FLastTick >= kNoteOffDelay) {
    FMain->FBeatLamp = false;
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
  if (sleep < 0) sleep = (static_cast<std::int32_t>(FInterval) - elapsed) - kWakeUpLead;
  if (sleep < 0) sleep = kPollSleep;
  if (sleep > kLongestSleep) sleep = kLongestSleep;
  Sleep(static_cast<DWORD>(sleep));
}

// ---- TFMain: start-up, settings and shut-down

void TFMain::FormCreate(TObject*) {
  FBmpBack = new TBitmap;
  FBmpOffUp = new TBitmap;
  FBmpOffDown = new TBitmap;
  FBmpPauseUp = new TBitmap;
  FBmpPauseDown = new TBitmap;
  FBmpGreenOff = new TBitmap;
  FBmpGreenOn = new TBitmap;
  FBmpRedOff = new TBitmap;
  FBmpRedOn = new TBitmap;
  FBmpBack->LoadFromResourceName(HInstance, "PENDU");
  FBmpOffUp->LoadFromResourceName(HInstance, "OFF_UP");
  FBmpOffDown->LoadFromResourceName(HInstance, "OFF_DOWN");
  FBmpPauseUp->LoadFromResourceName(HInstance, "PAUSE_UP");
  FBmpPauseDown->LoadFromResourceName(HInstance, "PAUSE_DOWN");
  FBmpGreenOff->LoadFromResourceName(HInstance, "GREEN_OFF");
  FBmpGreenOn->LoadFromResourceName(HInstance, "GREEN_ON");
  FBmpRedOff->LoadFromResourceName(HInstance, "RED_OFF");
  FBmpRedOn->LoadFromResourceName(HInstance, "RED_ON");

  FIni = new TIniFile(SettingsPathFor(ParamStr(0)));
  SBTempo->SetValue(FIni->ReadInteger("PENDULIX", "Tempo", 120));
  SBBeats->SetValue(FIni->ReadInteger("PENDULIX", "Beats", 4));

  MOInterface->DefaultDevice = static_cast<Cardinal>(FIni->ReadInteger("MIDI", "Device", -1));
  MOInterface->SetActive(true);

  FTickThread = New<TTickThread>(true);
  FTickThread->FMinorTick = static_cast<Byte>(FIni->ReadInteger("MIDI", "MinorTick", 33));
  FTickThread->FMajorTick = static_cast<Byte>(FIni->ReadInteger("MIDI", "MajorTick", 37));
  FTickThread->FVelocity = static_cast<Byte>(FIni->ReadInteger("MIDI", "Velocity", 127));
  FTickThread->FInterval = IntervalFor(SBTempo->Value());
  FTickThread->FBeats = static_cast<Byte>(SBBeats->Value());
  FTickThread->Resume();
}

void TFMain::FormShow(TObject*) {
  SetLeft(FIni->ReadInteger("POSITION", "Left", (Screen->DesktopWidth() - Width()) / 2));
  SetTop(FIni->ReadInteger("POSITION", "Top", (Screen->DesktopHeight() - Height()) / 2));
  SBTempo->SetHeight(20);
  SBBeats->SetHeight(20);
}

void TFMain::FormHide(TObject*) {
  FIni->WriteInteger("POSITION", "Left", Left());
  FIni->WriteInteger("POSITION", "Top", Top());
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
  } catch (...) {
    ReleaseResources();
    throw;
  }
  ReleaseResources();
}

void TFMain::ReleaseResources() {
  if (FTickThread) {
    FTickThread->Terminate();
    FreeAndNil(FTickThread);
  }
  MOInterface->SetActive(false);
  for (TBitmap** bitmap : {&FBmpBack, &FBmpOffUp, &FBmpOffDown, &FBmpPauseUp, &FBmpPauseDown, &FBmpGreenOff,
                           &FBmpGreenOn, &FBmpRedOff, &FBmpRedOn})
    FreeAndNil(*bitmap);
  FreeAndNil(FIni);
}

void TFMain::MOInterfaceError(TObject*) {}

// ---- TFMain: the skinned window

void TFMain::FormPaint(TObject*) {
  Canvas()->Draw(0, 0, FBmpBack);
  if (FPaused) Canvas()->Draw(kPauseX, kButtonY, FBmpPauseDown);
  DrawLamps();
}

void TFMain::DrawLamps() {
  Canvas()->Draw(kGreenX, kGreenY, FBeatLamp ? FBmpGreenOn : FBmpGreenOff);
  Canvas()->Draw(kRedX, kRedY, FAccentLamp ? FBmpRedOn : FBmpRedOff);
}

void TFMain::WMLampUpdate(TMessage&) { DrawLamps(); }

void TFMain::FormMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (OnPause(X, Y)) {
    Canvas()->Draw(kPauseX, kButtonY, FBmpPauseDown);
    FPressTarget = ptPause;
    FPauseShownDown = true;
  } else if (OnOff(X, Y)) {
    Canvas()->Draw(kOffX, kButtonY, FBmpOffDown);
    FPressTarget = ptOff;
    FOffShownDown = true;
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
  switch (FPressTarget) {
    case ptPause:
      if (OnPause(X, Y) && !FPauseShownDown) {
        Canvas()->Draw(kPauseX, kButtonY, FBmpPauseDown);
        FPauseShownDown = true;
      } else if (!OnPause(X, Y) && FPauseShownDown) {
        Canvas()->Draw(kPauseX, kButtonY, FBmpPauseUp);
        FPauseShownDown = false;
      }
      break;
    case ptOff:
      if (OnOff(X, Y) && !FOffShownDown) {
        Canvas()->Draw(kOffX, kButtonY, FBmpOffDown);
        FOffShownDown = true;
      } else if (!OnOff(X, Y) && FOffShownDown) {
        Canvas()->Draw(kOffX, kButtonY, FBmpOffUp);
        FOffShownDown = false;
      }
      break;
    case ptMove:
      DragStep(X, Y);
      break;
  }
}

void TFMain::FormMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  FMouseHeld = false;
  switch (FPressTarget) {
    case ptPause:
      if (OnPause(X, Y)) {
        TogglePause();
      } else if (FPaused) {
        Canvas()->Draw(kPauseX, kButtonY, FBmpPauseDown);
      }
      break;
    case ptOff:
      if (OnOff(X, Y)) Close();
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
    Canvas()->Draw(kPauseX, kButtonY, FBmpPauseUp);
    FTickThread->Resume();
  } else {
    Canvas()->Draw(kPauseX, kButtonY, FBmpPauseDown);
    FTickThread->Suspend();
  }
  FPaused = !FPaused;
}

// ---- TFMain: tempo and beats

void TFMain::SBTempoChange(TObject*) {
  if (!FTickThread) return;
  FTickThread->FInterval = IntervalFor(SBTempo->Value());
}

void TFMain::SBBeatsChange(TObject*) {
  if (!FTickThread) return;
  FTickThread->FBeats = static_cast<Byte>(SBBeats->Value());
}

void TFMain::SBTempoKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  SBTempoChange(nullptr);
  SBTempo->SelectAll();
}

void TFMain::SBBeatsKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  SBBeatsChange(nullptr);
  SBBeats->SelectAll();
}

void TFMain::SBTempoKeyPress(TObject*, AnsiChar& Key) {
  if (Key == ' ') {
    Key = 0;
    TogglePause();
  } else if (Key > ' ' && (Key < '0' || Key > '9')) {
    Key = 0;
  }
}

// ---- TFMain: messages and published parts

void TFMain::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LAMPUPDATE:
      WMLampUpdate(Message);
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
