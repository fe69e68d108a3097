// SPDX-License-Identifier: GPL-3.0-or-later
// The practice settings' texts: what each gives, written back as it is read, and what is
// malformed.
#include "PracticeSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The text a parse gives back once written, or "" for a malformed text.
template <class T>
std::string Written(const TParsed<T>& parsed, const std::function<std::string(const T&)>& text) {
  if (!parsed.value) {
    EXPECT_FALSE(parsed.problem.empty()) << "a malformed text says what is wrong";
    return "";
  }
  return text(*parsed.value);
}

std::string Number(int value) { return std::to_string(value); }

TEST(PracticeSettingsTest, EachKeysTextsGiveTheirValueOrAreMalformed) {
  using Parse = std::function<std::string(std::string_view)>;
  const Parse subdivision = [](std::string_view t) { return Written<int>(ParseSubdivision(t), Number); };
  const Parse dataByte = [](std::string_view t) {
    return Written<Byte>(ParseDataByte(t), [](const Byte& b) { return Number(b); });
  };
  const Parse accents = [](std::string_view t) {
    return Written<TAccentPattern>(ParseAccents(t), [](const TAccentPattern&) { return "pattern"; });
  };
  const Parse silent = [](std::string_view t) {
    return Written<TSwitchedSetting<TSilentBars>>(ParseSilentBars(t), SilentBarsText);
  };
  const Parse trainer = [](std::string_view t) {
    return Written<TSwitchedSetting<TTrainerPlan>>(ParseTrainer(t), TrainerText);
  };
  const Parse mute = [](std::string_view t) {
    return Written<bool>(ParseMute(t), [](const bool& m) { return Number(m); });
  };
  struct Case {
    const char* key;
    const Parse& parse;
    std::string text;
    std::string written;  // "" malformed
  };
  const Case cases[] = {
      {"Subdivision", subdivision, "1", "1"},
      {"Subdivision", subdivision, "4", "4"},
      {"Subdivision", subdivision, "0x3", "3"},
      {"Subdivision", subdivision, "$2", "2"},
      {"Subdivision", subdivision, "0", ""},
      {"Subdivision", subdivision, "5", ""},
      {"Subdivision", subdivision, "three", ""},
      {"Subdivision", subdivision, "", ""},
      {"Subdivision", subdivision, "3 a beat", ""},
      {"SubNote", dataByte, "0", "0"},
      {"SubNote", dataByte, "127", "127"},
      {"SubNote", dataByte, "128", ""},
      {"SubVelocity", dataByte, "-1", ""},
      {"Accents", accents, "X.xX", "pattern"},
      {"Accents", accents, ".", "pattern"},
      {"Accents", accents, "XxXxXxXxXxXxXxXxXx", "pattern"},  // longer than any bar
      {"Accents", accents, "", ""},
      {"Accents", accents, "X x", ""},
      {"Accents", accents, "Xo", ""},
      {"Silent", silent, "2/2", "2/2"},
      {"Silent", silent, "3/1 off", "3/1 off"},
      {"Silent", silent, "3/1   OFF", "3/1 off"},
      {"Silent", silent, "99/99", "99/99"},
      {"Silent", silent, "0/2", ""},
      {"Silent", silent, "2/0", ""},
      {"Silent", silent, "100/1", ""},
      {"Silent", silent, "2", ""},
      {"Silent", silent, "2/2/2", ""},
      {"Silent", silent, "2 / 2", ""},
      {"Silent", silent, "2/2 of", ""},
      {"Silent", silent, "off", ""},
      {"Trainer", trainer, "80-120/+2/4", "80-120/+2/4"},
      {"Trainer", trainer, "120-80/-2/4", "120-80/-2/4"},
      {"Trainer", trainer, "80-120/2/4", "80-120/+2/4"},
      {"Trainer", trainer, "80-120/+2/4 off", "80-120/+2/4 off"},
      {"Trainer", trainer, "8-250/+242/999", "8-250/+242/999"},
      {"Trainer", trainer, "80-x", ""},
      {"Trainer", trainer, "80-120/+2", ""},
      {"Trainer", trainer, "-80-120/+2/4", ""},
      {"Trainer", trainer, "7-120/+2/4", ""},
      {"Trainer", trainer, "80-251/+2/4", ""},
      {"Trainer", trainer, "80-120/-2/4", ""},  // away from TO
      {"Trainer", trainer, "120-80/+2/4", ""},
      {"Trainer", trainer, "80-120/+0/4", ""},
      {"Trainer", trainer, "80-80/+2/4", ""},
      {"Trainer", trainer, "80-120/+2/0", ""},
      {"Trainer", trainer, "80-120/+2/1000", ""},
      {"Trainer", trainer, "80-120/+2/4 stop", ""},
      {"Mute", mute, "1", "1"},
      {"Mute", mute, "0", "0"},
      {"Mute", mute, "2", "1"},
      {"Mute", mute, "yes", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.parse(c.text), c.written) << c.key << "=" << c.text;
}

}  // namespace
