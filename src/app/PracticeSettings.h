// SPDX-License-Identifier: GPL-3.0-or-later
// The practice settings of the [PRACTICE] section: clicks between the beats, the accent
// pattern, silent bars, the tempo trainer and the mute. Each is read when the file has it, a
// malformed one reported in a line and left in the file as it is, and each is written back
// only once its key (D, G, R, M) has changed it, so that a file without them stays without.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BeatPattern.h"
#include "TempoTrainer.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"  // Byte

// A value read from its text: the value, or what is wrong with the text.
template <class T>
struct TParsed {
  std::optional<T> value;
  std::string problem;
};

// A setting that can be kept while switched off: "2/2" on, "2/2 off" off.
template <class T>
struct TSwitchedSetting {
  T value;
  bool on = true;
  bool operator==(const TSwitchedSetting&) const = default;
};

// Subdivision: 1..4 clicks a beat.
TParsed<int> ParseSubdivision(std::string_view text);
// SubNote and SubVelocity: a MIDI data byte, 0..127.
TParsed<Byte> ParseDataByte(std::string_view text);
TParsed<TAccentPattern> ParseAccents(std::string_view text);
// Silent: "P/Q", P bars played then Q silent, each 1..99; " off" after it keeps it switched off.
TParsed<TSwitchedSetting<TSilentBars>> ParseSilentBars(std::string_view text);
std::string SilentBarsText(const TSwitchedSetting<TSilentBars>& setting);
// Trainer: "FROM-TO/STEP/BARS", tempi 8..250, a step of either sign that leads from FROM to TO,
// BARS 1..999; " off" after it keeps it stopped.
TParsed<TSwitchedSetting<TTrainerPlan>> ParseTrainer(std::string_view text);
std::string TrainerText(const TSwitchedSetting<TTrainerPlan>& setting);
// Mute: 0 sounding, any other number muted.
TParsed<bool> ParseMute(std::string_view text);

struct TPracticeSettings {
  int subdivision = 1;
  Byte subNote = 42;      // General MIDI's closed hi-hat
  Byte subVelocity = 64;
  TAccentPattern accents;  // none: the major tick on the bar's first beat
  std::optional<TSwitchedSetting<TSilentBars>> silentBars;
  std::optional<TSwitchedSetting<TTrainerPlan>> trainer;
  bool muted = false;
};

// Which settings a key has changed since the start: only those are written back.
struct TPracticeKeysUsed {
  bool subdivision = false;
  bool silentBars = false;
  bool trainer = false;
  bool mute = false;
};

// The settings the file holds; a malformed one gives its default, with a line in `complaints`
// that names it and says what is wrong and what holds instead.
TPracticeSettings ReadPracticeSettings(const TIniFile& Ini, std::vector<std::string>& complaints);
void WritePracticeSettings(TIniFile& Ini, const TPracticeSettings& Settings, const TPracticeKeysUsed& Used);
