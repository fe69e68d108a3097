// SPDX-License-Identifier: GPL-3.0-or-later
#include "PracticeSettings.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr const char* kSection = "PRACTICE";
constexpr int kSlowest = 8;
constexpr int kFastest = 250;
constexpr int kMostBars = 99;
constexpr int kMostTrainerBars = 999;

template <class T>
TParsed<T> Wrong(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

// A number as the other settings have it: decimal with an optional sign, or hexadecimal after
// "$" or "0x".
std::optional<int> SettingNumber(std::string_view text) {
  std::string number(text);
  if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) number.replace(0, 2, "$");
  if (number.empty() || number.front() == ' ') return std::nullopt;
  try {
    return StrToInt(number);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// Reads decimal digits at the front of `text`, at most four of them.
std::optional<int> TakeDigits(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && std::isdigit(static_cast<unsigned char>(text[length]))) ++length;
  if (length == 0 || length > 4) return std::nullopt;
  const int value = std::atoi(std::string(text.substr(0, length)).c_str());
  text.remove_prefix(length);
  return value;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Splits a trailing " off" (blanks before it, any case) from the value.
bool TakeOff(std::string_view& text) {
  const std::size_t blank = text.find_last_of(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view word = text.substr(blank + 1);
  if (word.size() != 3 || CompareText(std::string(word), "off") != 0) return false;
  text = text.substr(0, blank);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return true;
}

std::string Quoted(std::string_view key, std::string_view text) {
  return "[PRACTICE] " + std::string(key) + "=\"" + std::string(text) + "\"";
}

// Reads the key if the file has it, `fallback` describing what holds when it is malformed.
template <class T, class Parse>
std::optional<T> ReadKey(const TIniFile& Ini, const char* key, Parse parse, const char* fallback,
                         std::vector<std::string>& complaints) {
  if (!Ini.ValueExists(kSection, key)) return std::nullopt;
  const std::string text = Ini.ReadString(kSection, key, "");
  TParsed<T> parsed = parse(text);
  if (!parsed.value) complaints.push_back(Quoted(key, text) + ": " + parsed.problem + "; " + fallback);
  return parsed.value;
}

}  // namespace

TParsed<int> ParseSubdivision(std::string_view text) {
  const std::optional<int> number = SettingNumber(text);
  if (!number || *number < 1 || *number > 4) return Wrong<int>("not 1, 2, 3 or 4 clicks a beat");
  return {number, {}};
}

TParsed<Byte> ParseDataByte(std::string_view text) {
  const std::optional<int> number = SettingNumber(text);
  if (!number || *number < 0 || *number > 127) return Wrong<Byte>("not a number from 0 to 127");
  return {static_cast<Byte>(*number), {}};
}

TParsed<TAccentPattern> ParseAccents(std::string_view text) {
  std::optional<TAccentPattern> pattern = TAccentPattern::FromText(text);
  if (!pattern) return Wrong<TAccentPattern>("not a row of X (the major tick), x (the minor tick) and . (silence)");
  return {pattern, {}};
}

TParsed<TSwitchedSetting<TSilentBars>> ParseSilentBars(std::string_view text) {
  using Result = TSwitchedSetting<TSilentBars>;
  const bool off = TakeOff(text);
  const std::optional<int> play = TakeDigits(text);
  const bool slash = TakeChar(text, '/');
  const std::optional<int> rest = slash ? TakeDigits(text) : std::nullopt;
  if (!play || !rest || !text.empty()) return Wrong<Result>("not P/Q, P bars played then Q bars silent");
  if (*play < 1 || *play > kMostBars || *rest < 1 || *rest > kMostBars)
    return Wrong<Result>("the bars played and the bars silent are 1 to 99 each");
  return {Result{{*play, *rest}, !off}, {}};
}

std::string SilentBarsText(const TSwitchedSetting<TSilentBars>& setting) {
  return std::to_string(setting.value.play) + "/" + std::to_string(setting.value.rest) + (setting.on ? "" : " off");
}

TParsed<TSwitchedSetting<TTrainerPlan>> ParseTrainer(std::string_view text) {
  using Result = TSwitchedSetting<TTrainerPlan>;
  const bool off = TakeOff(text);
  const std::optional<int> from = TakeDigits(text);
  const bool dash = from && TakeChar(text, '-');
  const std::optional<int> to = dash ? TakeDigits(text) : std::nullopt;
  const bool slash = to && TakeChar(text, '/');
  int sign = 1;
  if (slash && !TakeChar(text, '+') && TakeChar(text, '-')) sign = -1;
  const std::optional<int> step = slash ? TakeDigits(text) : std::nullopt;
  const bool secondSlash = step && TakeChar(text, '/');
  const std::optional<int> bars = secondSlash ? TakeDigits(text) : std::nullopt;
  if (!bars || !text.empty()) return Wrong<Result>("not FROM-TO/STEP/BARS, as 80-120/+2/4");
  if (*from < kSlowest || *from > kFastest || *to < kSlowest || *to > kFastest)
    return Wrong<Result>("FROM and TO are tempi from 8 to 250");
  const int signedStep = sign * *step;
  if (signedStep == 0 || (*to - *from) * signedStep <= 0)
    return Wrong<Result>(*to == *from ? "FROM and TO are the same tempo" : "STEP does not lead from FROM to TO");
  if (*bars < 1 || *bars > kMostTrainerBars) return Wrong<Result>("BARS is 1 to 999");
  return {Result{{*from, *to, signedStep, *bars}, !off}, {}};
}

std::string TrainerText(const TSwitchedSetting<TTrainerPlan>& setting) {
  const TTrainerPlan& plan = setting.value;
  return std::to_string(plan.from) + "-" + std::to_string(plan.to) + "/" + (plan.step > 0 ? "+" : "-") +
         std::to_string(std::abs(plan.step)) + "/" + std::to_string(plan.bars) + (setting.on ? "" : " off");
}

TParsed<bool> ParseMute(std::string_view text) {
  const std::optional<int> number = SettingNumber(text);
  if (!number) return Wrong<bool>("not a number: 0 sounds, 1 mutes");
  return {*number != 0, {}};
}

TPracticeSettings ReadPracticeSettings(const TIniFile& Ini, std::vector<std::string>& complaints) {
  TPracticeSettings settings;
  if (const auto n = ReadKey<int>(Ini, "Subdivision", ParseSubdivision, "one click a beat", complaints))
    settings.subdivision = *n;
  if (const auto note = ReadKey<Byte>(Ini, "SubNote", ParseDataByte, "note 42", complaints)) settings.subNote = *note;
  if (const auto velocity = ReadKey<Byte>(Ini, "SubVelocity", ParseDataByte, "velocity 64", complaints))
    settings.subVelocity = *velocity;
  if (const auto pattern = ReadKey<TAccentPattern>(Ini, "Accents", ParseAccents,
                                                   "the major tick falls on the first beat of a bar", complaints))
    settings.accents = *pattern;
  settings.silentBars =
      ReadKey<TSwitchedSetting<TSilentBars>>(Ini, "Silent", ParseSilentBars, "no bar is silent", complaints);
  settings.trainer = ReadKey<TSwitchedSetting<TTrainerPlan>>(Ini, "Trainer", ParseTrainer, "the trainer is off",
                                                             complaints);
  if (const auto muted = ReadKey<bool>(Ini, "Mute", ParseMute, "the sound is on", complaints))
    settings.muted = *muted;
  return settings;
}

void WritePracticeSettings(TIniFile& Ini, const TPracticeSettings& Settings, const TPracticeKeysUsed& Used) {
  if (Used.subdivision) Ini.WriteInteger(kSection, "Subdivision", Settings.subdivision);
  if (Used.silentBars && Settings.silentBars) Ini.WriteString(kSection, "Silent", SilentBarsText(*Settings.silentBars));
  if (Used.trainer && Settings.trainer) Ini.WriteString(kSection, "Trainer", TrainerText(*Settings.trainer));
  if (Used.mute) Ini.WriteInteger(kSection, "Mute", Settings.muted ? 1 : 0);
}
