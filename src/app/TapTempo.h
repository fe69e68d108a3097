// SPDX-License-Identifier: GPL-3.0-or-later
// Tap tempo: the tempo that a series of taps gives, from the times between the last few taps.
#pragma once

#include <deque>
#include <optional>

#include "os/Types.h"

class TTapTempo {
 public:
  // A tap at `Now` (a tick count in milliseconds). From the second tap of a series on, the
  // tempo of the mean of the last intervals, rounded and kept in 8..250; nothing for the first
  // tap. A tap more than 2 s after the one before starts a new series.
  std::optional<int> Tap(DWORD Now);

 private:
  // The taps of the current series that the mean still uses, oldest first.
  std::deque<DWORD> FTaps;
};
