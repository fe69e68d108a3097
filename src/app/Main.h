// SPDX-License-Identifier: GPL-3.0-or-later
// The main form TFMain.
#pragma once

#include <optional>
#include <string>

#include "LinkSession.h"
#include "MidiOut.h"
#include "PracticeSettings.h"
#include "SkinLayout.h"
#include "SpinBox.h"
#include "TapTempo.h"
#include "TickThread.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/IniFiles.h"
#include "vcl/Relaxed.h"
#include "vcl/SysUtils.h"

// Sent by the beat thread after every change of the lamp flags; the form redraws the lamps.
inline constexpr UINT WM_LAMPUPDATE = WM_APP + 1;
// Posted by the beat thread when the tempo trainer has set a bar's tempo (wParam; lParam: which of
// the trainer's starts set it): the form shows it in the tempo box.
inline constexpr UINT WM_TRAINERTEMPO = WM_APP + 3;

// What the last press on the window hit.
enum TPressTarget : unsigned char { ptPause, ptOff, ptMove };

namespace app_testing {
class MainFormInside;
}

// The main window: the skin, the lamps, PAUSE and OFF, dragging, the two spin boxes, and the
// settings file read at the start and written at the end.
class TFMain : public TForm, private TLinkHost {
 public:
  using TForm::TForm;

  // The window, if it has been made; the beat thread never causes it to be made.
  HWND WindowHandle() const { return HandleAllocated() ? const_cast<TFMain*>(this)->Handle() : HWND{}; }

  void AfterConstruction() override;
  void Dispatch(TMessage& Message) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;

  // Published components, set by the form description.
  TSpinBox* SBTempo = nullptr;
  TSpinBox* SBBeats = nullptr;
  TMOInterface* MOInterface = nullptr;

  // Published handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void MOInterfaceError(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SBTempoChange(TObject* Sender);
  void SBBeatsChange(TObject* Sender);
  void SBTempoKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void SBBeatsKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void SBTempoKeyPress(TObject* Sender, AnsiChar& Key);

  // Written by the beat thread only; the lamp painter reads them.
  Relaxed<bool> FBeatLamp{false};
  Relaxed<bool> FAccentLamp{false};

 private:
  // Tests look at the pause, the press being followed, the skin and the beat thread.
  friend class app_testing::MainFormInside;

  // A skin bitmap's field, with the resource it is loaded from.
  struct TSkinBitmap {
    TBitmap* TFMain::*field;
    const char* resourceName;
  };
  // PAUSE and OFF: the press each stands for, where it is drawn and hit, its two faces, and
  // whether it shows pressed while the mouse is held.
  struct TSkinKey {
    TPressTarget target;
    skin::Place place;
    TBitmap* TFMain::*up;
    TBitmap* TFMain::*down;
    bool TFMain::*shownDown;
    bool Hit(int X, int Y) const { return skin::HitBox(place).Contains(X, Y); }
  };
  static const TSkinBitmap kSkinBitmaps[9];
  static const TSkinKey kPause;
  static const TSkinKey kOff;
  static const TSkinKey* KeyAt(int X, int Y);
  static const TSkinKey& KeyFor(TPressTarget Target);
  void DrawKey(const TSkinKey& Key, bool Down);

  void WMLampUpdate(TMessage& Message);
  void DrawLamps();
  void TogglePause() override;
  // The T key in either box: a tap of the tempo, set through the tempo box once a series
  // gives one.
  void TapTempo();
  void WMBeatSession(TMessage& Message);
  // Practice: the keys D (clicks a beat), G (silent bars), R (the trainer) and M (mute), in
  // either box; what is on goes to the beat thread and into the window's title.
  void PracticeKeyPressed(char Letter);
  void ReadPracticeSettings();
  void SwitchSilentBars();
  void SwitchTrainer();
  void WMTrainerTempo(TMessage& Message);
  void ShowPracticeInTitle();
  // Ctrl+Q, in either box: ends the program as OFF does.
  bool QuitOnCtrlQ(Word& Key, TShiftState Shift);
  void DragStep(int X, int Y);
  // Opens the port that FPortSetting names, or else DefaultDevice.
  void OpenMidiDevice();
  // Stops the beat thread (a running one waited for, a paused one kept silent), closes the
  // device and frees what FormCreate made.
  void ReleaseResources();

  // What the shared session needs of the window.
  int ShownTempo() const override;
  int LowestTempo() const override;
  int HighestTempo() const override;
  void ShowTempo(int Tempo) override;
  int ShownBeats() const override;
  ULONGLONG OutputLatency() const override;
  TLastBeat LastBeat() const override;
  void FollowSession(bool Linked) override;
  DWORD TimelineChanges() const override;
  bool Paused() const override;
  std::string Title() const override;
  void ShowTitle(const std::string& Title) override;
  HWND SessionChangesWindow() override;

  // Press tracking.
  bool FMouseHeld = false;
  bool FPauseShownDown = false;
  bool FOffShownDown = false;
  TPressTarget FPressTarget = ptPause;
  // The button of the press being followed: only its release ends it.
  TMouseButton FPressButton = mbLeft;
  TPoint FDragFormPos{};
  TPoint FDragMousePos{};

  TBitmap* FBmpBack = nullptr;
  TBitmap* FBmpOffUp = nullptr;
  TBitmap* FBmpOffDown = nullptr;
  TBitmap* FBmpPauseUp = nullptr;
  TBitmap* FBmpPauseDown = nullptr;
  TBitmap* FBmpGreenOff = nullptr;
  TBitmap* FBmpGreenOn = nullptr;
  TBitmap* FBmpRedOff = nullptr;
  TBitmap* FBmpRedOn = nullptr;

  bool FPaused = false;
  TTapTempo FTapTempo;
  TTickThread* FTickThread = nullptr;
  // The beat shared on the network, with its settings.
  TLinkSession* FLink = nullptr;
  TIniFile* FIni = nullptr;
  // "MIDI"/"Port" as the settings file has it, if it has it.
  std::optional<std::string> FPortSetting;

  TPracticeSettings FPractice;
  TPracticeKeysUsed FPracticeKeysUsed;
  std::uint16_t FSilentBarsTurnedOn = 0;
  std::uint16_t FTrainerStarts = 0;
  int FTrainerTempo = 0;  // where the running trainer stands
  // The title without the practice's parts: the window's own, or the shared session's.
  std::string FSessionTitle;
};

extern TFMain* FMain;
