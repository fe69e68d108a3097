// SPDX-License-Identifier: GPL-3.0-or-later
// The window's title with what of the practice is on: "Pendulix — 3 per beat, 2/2 silent,
// trainer 96 → 120, muted", and with nothing on the title as it was.
#pragma once

#include <optional>
#include <string>

#include "BeatPattern.h"

struct TPracticeShown {
  int subdivision = 1;
  std::optional<TSilentBars> silentBars;  // while on
  struct TTrainerShown {
    int tempo;  // where the trainer stands now
    int to;
  };
  std::optional<TTrainerShown> trainer;  // while running
  bool muted = false;
};

// `title` as it stands (the window's own, or with the shared session's part after a dash),
// with the practice's parts after that dash, or after a dash of their own.
std::string TitleWithPractice(const std::string& title, const TPracticeShown& shown);
