// SPDX-License-Identifier: GPL-3.0-or-later
// Where the beats fall: beat k of a grid is due at the grid's origin plus k periods, exactly,
// so that the beat keeps the tempo it shows however late the thread that sounds it wakes.
#pragma once

#include <cstdint>
#include <optional>

#include "os/Types.h"

class TBeatGrid {
 public:
  // Moments are milliseconds on the 64-bit tick clock, with their fractions.
  //
  // The pass of the beat thread at tick `now` asks whether a beat is due, and gets its due
  // moment if so; the grid then counts it as sounded. `period` is the beat's exact length in
  // ms; one that differs from the grid's takes effect from the last beat's due moment.
  // `resumed` says the thread has been paused since its last pass: a beat due meanwhile
  // starts the grid afresh at `now`, as does any pass that finds itself more than a period
  // behind the grid (a stall, the process stopped), so that missed beats never come in a burst.
  std::optional<double> TakeDueBeat(ULONGLONG now, double period, bool resumed);

  // The due moment of the next beat were the period `period` from now on.
  double NextDue(double period) const;
  // The tick on which that beat is due: the first whose start is not before its due moment.
  ULONGLONG NextDueTick(double period) const;

  // The due moment of the last beat sounded on this grid.
  std::optional<double> LastDue() const;
  // Goes on from a beat sounded elsewhere (the shared session's) at `lastDue`, the next beat one
  // period later; with nothing sounded, the next pass starts the grid afresh.
  void ContinueFrom(std::optional<double> lastDue);

 private:
  void Restart(double origin);

  bool started_ = false;
  double origin_ = 0;
  std::uint64_t sounded_ = 0;  // beats of this grid sounded, so the index of the next one
  double period_ = 0;
};

// The tick on which a beat due at `due` (ms) is due: the first whose start is not before it.
ULONGLONG DueTick(double due);

// A due moment in the microseconds in which the MIDI layer takes it.
inline ULONGLONG DueTimeOf(double dueMs) { return static_cast<ULONGLONG>(dueMs * 1000.0 + 0.5); }
