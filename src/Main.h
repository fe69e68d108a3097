// The main form TFMain and the beat thread TTickThread.
#pragma once

#include "MidiOut.h"
#include "os/Windows.h"
#include "vcl/Classes.h"
#include "vcl/Relaxed.h"
#include "vcl/SysUtils.h"
#include "vcl/Threads.h"

// Sent by the beat thread after every change of the lamp flags; the form redraws the lamps.
inline constexpr UINT WM_LAMPUPDATE = WM_APP + 1;

// Sounds the beat: one percussion note per beat on channel index 9, the major tick on the
// first beat of each bar, and the two lamp flags of the main form in time with it.
class TTickThread : public TThread {
 public:
  explicit TTickThread(bool CreateSuspended);

  // Only the beat thread uses these two.
  DWORD FLastTick = 0;
  // Written by the main thread at any time; read once at the start of each pass.
  Relaxed<Word> FInterval{0};
  Relaxed<Byte> FBeats{0};
  // Only the beat thread uses it: the index in the bar of the next beat; 0 is accented.
  Byte FBeat = 0;
  // Written by the main thread before the first Resume.
  Relaxed<Byte> FMinorTick{0};
  Relaxed<Byte> FMajorTick{0};
  Relaxed<Byte> FVelocity{0};

 protected:
  void Execute() override;

 private:
  void Pass();
};

// The main window. It grows into the skinned form; for now it has what the beat thread uses:
// the lamp flags, the MIDI output and a window that answers WM_LAMPUPDATE.
class TFMain : public TComponent {
 public:
  explicit TFMain(TComponent* AOwner);
  ~TFMain() override;

  void Dispatch(TMessage& message) override;

  // The window, if it has been made; the beat thread never causes it to be made.
  HWND WindowHandle() const { return handle_; }

  TMOInterface* MOInterface = nullptr;
  // Written by the beat thread only.
  Relaxed<bool> FBeatLamp{false};
  Relaxed<bool> FAccentLamp{false};

 protected:
  void WMLampUpdate(TMessage& Message);
  void DrawLamps();

 private:
  HWND handle_;
};

extern TFMain* FMain;
