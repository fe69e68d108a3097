// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include <algorithm>
#include <cstdio>

#include "OptionalSettings.h"
#include "PracticeTitle.h"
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

// A note number or velocity from the settings: its low 8 bits, kept within MIDI's data bytes.
// A byte of 128 or more is a status byte, which a synthesizer refuses or obeys (255 resets it).
Byte MidiDataByte(int setting) { return std::min<Byte>(static_cast<Byte>(setting), 127); }

}  // namespace

const TFMain::TSkinBitmap TFMain::kSkinBitmaps[9] = {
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

const TFMain::TSkinKey TFMain::kPause{ptPause, skin::kPauseKey, &TFMain::FBmpPauseUp, &TFMain::FBmpPauseDown,
                                      &TFMain::FPauseShownDown};
const TFMain::TSkinKey TFMain::kOff{ptOff, skin::kOffKey, &TFMain::FBmpOffUp, &TFMain::FBmpOffDown,
                                    &TFMain::FOffShownDown};

const TFMain::TSkinKey* TFMain::KeyAt(int X, int Y) {
  for (const TSkinKey* key : {&kPause, &kOff})
    if (key->Hit(X, Y)) return key;
  return nullptr;
}

const TFMain::TSkinKey& TFMain::KeyFor(TPressTarget Target) { return Target == ptOff ? kOff : kPause; }

void TFMain::DrawKey(const TSkinKey& Key, bool Down) {
  Canvas()->Draw(Key.place.left, Key.place.top, this->*(Down ? Key.down : Key.up));
}

// The desktop's key to quit a program. The boxes hold the focus, so their key handlers take it.
bool TFMain::QuitOnCtrlQ(Word& Key, TShiftState Shift) {
  if (Key != 'Q' || !Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return false;
  Key = 0;
  Close();
  return true;
}

// ---- TFMain: start-up, settings and shut-down

void TFMain::FormCreate(TObject*) {
  for (const TSkinBitmap& bitmap : kSkinBitmaps) this->*bitmap.field = new TBitmap;
  for (const TSkinBitmap& bitmap : kSkinBitmaps)
    (this->*bitmap.field)->LoadFromResourceName(HInstance, bitmap.resourceName);

  FSessionTitle = Caption();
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
  ReadPracticeSettings();
  FTickThread->FInterval.SetTempo(SBTempo->Value());
  FTickThread->FBeats = static_cast<Byte>(SBBeats->Value());
  FTickThread->Resume();

  FLink = new TLinkSession(*this);
  FLink->ReadSettings(*FIni);
  ShowPracticeInTitle();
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
    WritePracticeSettings(*FIni, FPractice, FPracticeKeysUsed);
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
  if (FPaused) DrawKey(kPause, true);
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
    DrawKey(*key, true);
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
  const bool on = key.Hit(X, Y);
  if (on == this->*key.shownDown) return;
  DrawKey(key, on);
  this->*key.shownDown = on;
}

void TFMain::FormMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (FMouseHeld && Button != FPressButton) return;
  FMouseHeld = false;
  switch (FPressTarget) {
    case ptPause:
      if (kPause.Hit(X, Y)) {
        TogglePause();
      } else if (FPaused) {
        DrawKey(kPause, true);
      }
      break;
    case ptOff:
      if (kOff.Hit(X, Y)) Close();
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
    DrawKey(kPause, false);
    FTickThread->Resume();
  } else {
    DrawKey(kPause, true);
    // Waits for the beat thread to stand at its next sleep, serving its lamp messages meanwhile.
    FTickThread->Suspend();
  }
  FPaused = !FPaused;
  if (FLink) FLink->PauseToggled(FPaused);
}

// ---- TFMain: tempo and beats

void TFMain::SBTempoChange(TObject*) {
  if (!FTickThread) return;
  FTickThread->FInterval.SetTempo(SBTempo->Value());
  if (FLink) FLink->TempoChosen(SBTempo->Value());
}

void TFMain::SBBeatsChange(TObject*) {
  if (!FTickThread) return;
  FTickThread->FBeats = static_cast<Byte>(SBBeats->Value());
}

void TFMain::SBTempoKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (QuitOnCtrlQ(Key, Shift) || Key != VK_RETURN) return;
  SBTempoChange(nullptr);
  SBTempo->SelectAll();
}

void TFMain::SBBeatsKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (QuitOnCtrlQ(Key, Shift) || Key != VK_RETURN) return;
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
  } else if (const char letter = static_cast<char>(Key & ~0x20); letter == 'D' || letter == 'G' || letter == 'R' ||
                                                                  letter == 'M') {
    Key = 0;
    // A held key repeats; only its press switches.
    const auto* box = dynamic_cast<TWinControl*>(Sender);
    if (!box || !(HIWORD(box->KeyData()) & KF_REPEAT)) PracticeKeyPressed(letter);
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

// ---- TFMain: practice

void TFMain::ReadPracticeSettings() {
  std::vector<std::string> complaints;
  FPractice = ::ReadPracticeSettings(*FIni, complaints);
  for (const std::string& complaint : complaints)
    std::fprintf(stderr, "%s: %s\n", os::ApplicationName().c_str(), complaint.c_str());
  FTickThread->FSubdivision = static_cast<Byte>(FPractice.subdivision);
  FTickThread->FSubNote = FPractice.subNote;
  FTickThread->FSubVelocity = FPractice.subVelocity;
  FTickThread->FAccents = FPractice.accents.Word();
  FTickThread->FMuted = FPractice.muted;
  if (FPractice.silentBars && FPractice.silentBars->on) FSilentBarsTurnedOn = 1;
  SwitchSilentBars();
  // A trainer left running at the end runs again, from its first tempo.
  if (FPractice.trainer && FPractice.trainer->on) {
    FTrainerStarts = 1;
    FTrainerTempo = FPractice.trainer->value.from;
    SBTempo->SetValue(FTrainerTempo);
  }
  SwitchTrainer();
}

void TFMain::PracticeKeyPressed(char Letter) {
  switch (Letter) {
    case 'D':
      FPractice.subdivision = FPractice.subdivision % 4 + 1;
      FTickThread->FSubdivision = static_cast<Byte>(FPractice.subdivision);
      FPracticeKeysUsed.subdivision = true;
      break;
    case 'G':
      // Without a setting of its own: two bars played, two silent.
      if (!FPractice.silentBars) FPractice.silentBars = TSwitchedSetting<TSilentBars>{TSilentBars{2, 2}, false};
      FPractice.silentBars->on = !FPractice.silentBars->on;
      if (FPractice.silentBars->on) ++FSilentBarsTurnedOn;
      SwitchSilentBars();
      FPracticeKeysUsed.silentBars = true;
      break;
    case 'R':
      // Nothing to run without a trainer in the settings.
      if (!FPractice.trainer) return;
      FPractice.trainer->on = !FPractice.trainer->on;
      if (FPractice.trainer->on) {
        ++FTrainerStarts;
        FTrainerTempo = FPractice.trainer->value.from;
      }
      SwitchTrainer();
      FPracticeKeysUsed.trainer = true;
      break;
    case 'M':
      FPractice.muted = !FPractice.muted;
      FTickThread->FMuted = FPractice.muted;
      FPracticeKeysUsed.mute = true;
      break;
    default:
      return;
  }
  ShowPracticeInTitle();
}

void TFMain::SwitchSilentBars() {
  const auto& setting = FPractice.silentBars;
  FTickThread->FSilentBars =
      TSilentBarsSwitch{setting && setting->on, setting ? setting->value : TSilentBars{}, FSilentBarsTurnedOn}.Word();
}

void TFMain::SwitchTrainer() {
  const auto& setting = FPractice.trainer;
  FTickThread->FTrainer =
      TTrainerSwitch{setting && setting->on, setting ? setting->value : TTrainerPlan{}, FTrainerStarts}.Word();
}

void TFMain::WMTrainerTempo(TMessage& Message) {
  // The beat plays this tempo from the trainer's bar line already; the box shows it, and so it
  // is saved and, with Link on, becomes the session's, as a typed tempo does.
  const int tempo = static_cast<int>(Message.WParam);
  if (FPractice.trainer && FPractice.trainer->on && static_cast<std::uint16_t>(Message.LParam) == FTrainerStarts)
    FTrainerTempo = tempo;
  SBTempo->SetValue(tempo);
  SBTempoChange(nullptr);
  ShowPracticeInTitle();
}

void TFMain::ShowPracticeInTitle() {
  TPracticeShown shown;
  shown.subdivision = FPractice.subdivision;
  if (FPractice.silentBars && FPractice.silentBars->on) shown.silentBars = FPractice.silentBars->value;
  if (FPractice.trainer && FPractice.trainer->on)
    shown.trainer = TPracticeShown::TTrainerShown{FTrainerTempo, FPractice.trainer->value.to};
  shown.muted = FPractice.muted;
  const std::string title = TitleWithPractice(FSessionTitle, shown);
  if (title != Caption()) SetCaption(title);
}

// ---- TFMain: what the shared session sees of it

int TFMain::ShownTempo() const { return SBTempo->Value(); }
int TFMain::LowestTempo() const { return SBTempo->MinValue; }
int TFMain::HighestTempo() const { return SBTempo->MaxValue; }
void TFMain::ShowTempo(int Tempo) { SBTempo->SetValue(Tempo); }
int TFMain::ShownBeats() const { return SBBeats->Value(); }
ULONGLONG TFMain::OutputLatency() const { return MOInterface->Latency(); }
TLastBeat TFMain::LastBeat() const { return TLastBeat::Of(FTickThread->FLastBeat); }
void TFMain::FollowSession(bool Linked) { FTickThread->FLinked = Linked; }
DWORD TFMain::TimelineChanges() const { return FTickThread->FTimelineChanges; }
bool TFMain::Paused() const { return FPaused; }
std::string TFMain::Title() const { return FSessionTitle; }
void TFMain::ShowTitle(const std::string& Title) {
  FSessionTitle = Title;
  ShowPracticeInTitle();
}
HWND TFMain::SessionChangesWindow() { return Handle(); }

// ---- TFMain: messages and published parts

void TFMain::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LAMPUPDATE:
      WMLampUpdate(Message);
      break;
    case WM_BEATSESSION:
      WMBeatSession(Message);
      break;
    case WM_TRAINERTEMPO:
      WMTrainerTempo(Message);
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
