// SPDX-License-Identifier: GPL-3.0-or-later
// For tests only (pendulix_app_testing): what the main form keeps to itself, for a test to
// look at: the pause, the press being followed, the skin bitmaps and the beat thread; and the
// pause toggled as PAUSE and the space key toggle it.
#pragma once

#include "Main.h"

namespace app_testing {

class MainFormInside {
 public:
  explicit MainFormInside(TFMain& Form) : form_(Form) {}

  bool Paused() const { return form_.FPaused; }
  void TogglePause() const { form_.TogglePause(); }
  bool MouseHeld() const { return form_.FMouseHeld; }
  TPressTarget PressTarget() const { return form_.FPressTarget; }
  TTickThread& TickThread() const { return *form_.FTickThread; }

  const TBitmap* BmpBack() const { return form_.FBmpBack; }
  const TBitmap* BmpOffUp() const { return form_.FBmpOffUp; }
  const TBitmap* BmpOffDown() const { return form_.FBmpOffDown; }
  const TBitmap* BmpPauseUp() const { return form_.FBmpPauseUp; }
  const TBitmap* BmpPauseDown() const { return form_.FBmpPauseDown; }
  const TBitmap* BmpGreenOff() const { return form_.FBmpGreenOff; }
  const TBitmap* BmpGreenOn() const { return form_.FBmpGreenOn; }
  const TBitmap* BmpRedOff() const { return form_.FBmpRedOff; }
  const TBitmap* BmpRedOn() const { return form_.FBmpRedOn; }

 private:
  TFMain& form_;
};

}  // namespace app_testing
