// SPDX-License-Identifier: GPL-3.0-or-later
// Practice with the whole application, note by note on the virtual clock: clicks between the
// beats, accent patterns, silent bars, the tempo trainer and the mute; their keys in either box,
// the title, and the settings file.
#include <cmath>
#include <functional>

#include "AppFixture.h"
#include "backends/headless/BeatSession.h"

namespace {

using headless::FakeBeatSession;

constexpr int kMajor = 37, kMinor = 33, kSub = 42;
constexpr int kLoud = 127, kSubVelocity = 64;
constexpr std::uint64_t kLatencyUs = 26'000;

struct Heard {
  double dueMs;  // after T
  int note;
  int velocity;
};

class PracticeTest : public AppTest {
 protected:
  // Every note-on due before `untilMs` after T is the one expected, on channel index 9, due at
  // its moment to the microsecond.
  void ExpectHeard(const std::vector<Heard>& expected, double untilMs) const {
    std::vector<headless::RecordedMessage> heard;
    for (const auto& m : NoteOns())
      if (static_cast<double>(m.due) < (T + untilMs) * 1000.0) heard.push_back(m);
    ASSERT_EQ(heard.size(), expected.size()) << Listed(heard);
    for (std::size_t k = 0; k < heard.size(); ++k) {
      EXPECT_EQ(heard[k].Status(), 0x99) << k;
      EXPECT_NEAR(static_cast<double>(heard[k].due), (T + expected[k].dueMs) * 1000.0, 1.0) << k;
      EXPECT_EQ(heard[k].Data1(), expected[k].note) << k << " at " << expected[k].dueMs;
      EXPECT_EQ(heard[k].Data2(), expected[k].velocity) << k << " at " << expected[k].dueMs;
    }
  }

  static std::string Listed(const std::vector<headless::RecordedMessage>& notes) {
    std::string text = "heard:";
    for (const auto& m : notes)
      text += " " + std::to_string(static_cast<double>(m.due) / 1000.0 - T) + "/" + std::to_string(m.Data1());
    return text;
  }

  // The green and red lamps as the window shows them, "GR", "G-", "--".
  std::string Lamps() const {
    return std::string(Shows(Inside().BmpGreenOn(), skin::kGreenLamp) ? "G" : "-") +
           (Shows(Inside().BmpRedOn(), skin::kRedLamp) ? "R" : "-");
  }

  static void Press(char letter, TSpinBox* box = nullptr) {
    if (box) box->SetFocus();
    headless::PressKey(static_cast<WORD>(letter), std::string(1, static_cast<char>(letter | 0x20)));
    headless::RunUntilIdle();
  }

  std::vector<std::string> PracticeLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : SettingsLines())
      if (line.rfind("PRACTICE/", 0) == 0) lines.push_back(line);
    return lines;
  }

  static FakeBeatSession& Session() { return FakeBeatSession::Instance(); }
};

TEST_F(PracticeTest, ClicksBetweenTheBeatsFallOnExactThirdsOnTheirOwnNoteAndLightNoLamp) {
  WriteSettings("[PENDULIX]\nTempo=90\n[PRACTICE]\nSubdivision=3\n");
  Start();
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 3 per beat");
  RunBeatUntil(T + 223);  // the first click after the beat: 222.222 ms
  ASSERT_EQ(NoteOns().back().Data1(), kSub);
  EXPECT_EQ(Lamps(), "--");
  RunBeatUntil(T + 2100);
  std::vector<Heard> expected;
  for (int beat = 0; beat < 4; ++beat) {
    const double due = beat * 2000.0 / 3;
    expected.push_back({due, beat == 0 ? kMajor : kMinor, kLoud});
    for (int k = 1; k < 3 && beat < 3; ++k) expected.push_back({due + k * 2000.0 / 9, kSub, kSubVelocity});
  }
  ExpectHeard(expected, 2100);
}

TEST_F(PracticeTest, TheDKeyInEitherBoxCyclesOneToFourClicksABeat) {
  WriteSettings("[PRACTICE]\nSubNote=44\nSubVelocity=50\n");
  Start();
  Press('D');
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 2 per beat");
  RunBeatUntil(T + 600);
  ExpectHeard({{0, kMajor, kLoud}, {250, 44, 50}, {500, kMinor, kLoud}}, 600);
  Press('D', FMain->SBBeats);
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 3 per beat");
  Press('D', FMain->SBBeats);
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 4 per beat");
  Press('D', FMain->SBTempo);
  EXPECT_EQ(FMain->Caption(), "Pendulix");
  EXPECT_EQ(Inside().TickThread().FSubdivision, 1);
  RunBeatUntil(T + 1600);
  ExpectHeard({{0, kMajor, kLoud}, {250, 44, 50}, {500, kMinor, kLoud}, {1000, kMinor, kLoud}, {1500, kMinor, kLoud}},
              1600);
}

TEST_F(PracticeTest, AnAccentPatternRepeatsWithinTheBarAndItsSilentBeatsStillLightTheLamp) {
  WriteSettings("[PRACTICE]\nAccents=X.x\nSubdivision=2\n");
  Start();
  std::string lamps = Lamps();
  for (int beat = 1; beat <= 4; ++beat) {
    RunBeatUntil(T + 500 * beat + 2);
    lamps += " " + Lamps();
  }
  EXPECT_EQ(lamps, "GR G- G- GR GR") << "red on the X beats";
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 2 per beat") << "the pattern is no switch";
  ExpectHeard({{0, kMajor, kLoud},
               {250, kSub, kSubVelocity},
               {750, kSub, kSubVelocity},  // the silent beat's own click alone is left out
               {1000, kMinor, kLoud},
               {1250, kSub, kSubVelocity},
               {1500, kMajor, kLoud},
               {1750, kSub, kSubVelocity},
               {2000, kMajor, kLoud}},
              2100);
}

TEST_F(PracticeTest, SilentBarsLeaveEveryNoteOutAndTheLampsFlashOn) {
  WriteSettings("[PENDULIX]\nBeats=2\n[PRACTICE]\nSilent=1/2\nSubdivision=2\n");
  Start();
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 2 per beat, 1/2 silent");
  RunBeatUntil(T + 1002);
  EXPECT_EQ(Lamps(), "GR");
  RunBeatUntil(T + 2502);
  EXPECT_EQ(Lamps(), "G-");
  RunBeatUntil(T + 3600);
  ExpectHeard({{0, kMajor, kLoud},
               {250, kSub, kSubVelocity},
               {500, kMinor, kLoud},
               {750, kSub, kSubVelocity},
               {3000, kMajor, kLoud},
               {3250, kSub, kSubVelocity},
               {3500, kMinor, kLoud}},
              3600);
}

TEST_F(PracticeTest, TheGKeyCountsTwoAndTwoBarsFromTheNextBarLineAndTurnsThemOffAtOnce) {
  WriteSettings("[PENDULIX]\nBeats=2\n");
  Start();
  RunBeatUntil(T + 600);
  Press('G');
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 2/2 silent");
  RunBeatUntil(T + 3200);
  Press('G', FMain->SBBeats);
  EXPECT_EQ(FMain->Caption(), "Pendulix");
  RunBeatUntil(T + 4100);
  std::vector<Heard> expected;
  for (const double due : {0, 500, 1000, 1500, 2000, 2500, 3500, 4000})
    expected.push_back({due, static_cast<int>(due) % 1000 == 0 ? kMajor : kMinor, kLoud});
  ExpectHeard(expected, 4100);
  Quit();
  EXPECT_EQ(PracticeLines(), std::vector<std::string>{"PRACTICE/Silent=2/2 off"});
}

// A bar of two beats: 80 for two bars, 85 for two, then 90 held. The main thread serves no
// posted message until the end of the run: the beat takes each tempo from its bar line itself.
TEST_F(PracticeTest, TheTrainerStepsTheTempoOnBarLinesAndTheRKeyStopsAndRestartsIt) {
  WriteSettings("[PENDULIX]\nTempo=120\nBeats=2\n[PRACTICE]\nTrainer=80-90/+5/2\n");
  Start();
  EXPECT_EQ(FMain->SBTempo->Value(), 80) << "running at the end, it runs from its first tempo";
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 trainer 80 \u2192 90");
  RunBeatUntil(T + 8000);
  std::vector<double> dues;
  double due = 0;
  for (int beat = 0; beat < 12; ++beat) {
    dues.push_back(due);
    due += 60000.0 / (beat < 4 ? 80 : beat < 8 ? 85 : 90);
  }
  std::vector<Heard> expected;
  for (std::size_t k = 0; k < dues.size(); ++k) expected.push_back({dues[k], k % 2 == 0 ? kMajor : kMinor, kLoud});
  ExpectHeard(expected, 8000);
  EXPECT_EQ(FMain->SBTempo->Value(), 90);
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 trainer 90 \u2192 90");

  Press('R');
  EXPECT_EQ(FMain->Caption(), "Pendulix");
  EXPECT_EQ(FMain->SBTempo->Value(), 90) << "stopped, the tempo stays";
  RunBeatUntil(T + 9500);
  Press('R', FMain->SBBeats);  // within a bar: from its bar line on
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 trainer 80 \u2192 90");
  RunBeatUntil(T + 10600);
  const double barLine = dues.back() + 3 * 60000.0 / 90;
  ExpectHeard(expected, 8000);
  const auto notes = NoteOns();
  ASSERT_EQ(notes.size(), 16u) << Listed(notes);
  EXPECT_NEAR(static_cast<double>(notes[14].due), (T + barLine) * 1000.0, 1.0);
  EXPECT_NEAR(static_cast<double>(notes[15].due), (T + barLine + 750) * 1000.0, 1.0);
  EXPECT_EQ(FMain->SBTempo->Value(), 80);
  Quit();
  EXPECT_NE(std::find(SettingsLines().begin(), SettingsLines().end(), "PENDULIX/Tempo=80"), SettingsLines().end());
  EXPECT_EQ(PracticeLines(), std::vector<std::string>{"PRACTICE/Trainer=80-90/+5/2"});
}

TEST_F(PracticeTest, WithLinkOnEachStepOfTheTrainerBecomesTheSessionsTempo) {
  WriteSettings("[PENDULIX]\nBeats=1\n[LINK]\nEnabled=1\n[PRACTICE]\nTrainer=100-120/+10/1\n");
  Start();
  EXPECT_DOUBLE_EQ(Session().Tempo(), 100);
  RunBeatUntil(T + 700);  // the second bar: 110
  EXPECT_EQ(FMain->SBTempo->Value(), 110);
  EXPECT_DOUBLE_EQ(Session().Tempo(), 110);
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 Link, 0 peers, trainer 110 \u2192 120");
}

TEST_F(PracticeTest, WithLinkOnTheClicksBetweenBeatsFallOnTheSessionsHalfBeats) {
  device->SetLatency(kLatencyUs);
  WriteSettings("[LINK]\nEnabled=1\n[PRACTICE]\nSubdivision=2\n");
  Start();
  Session().SetPeers(1);
  Session().PeerSetsTempo(100.4);
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 Link, 1 peer, 2 per beat");
  RunBeatUntil(T + 6000);
  int subs = 0, beats = 0;
  for (const auto& m : NoteOns()) {
    if (m.due < (T + 2000) * 1000) continue;
    const double beat = Session().BeatAt(static_cast<double>(m.due + kLatencyUs));
    const double place = beat - std::floor(beat + 1e-6);
    if (m.Data1() == kSub) {
      ++subs;
      EXPECT_NEAR(place, 0.5, 1e-5) << "heard at beat " << beat;
    } else {
      ++beats;
      EXPECT_NEAR(place, 0, 1e-5) << "heard at beat " << beat;
    }
  }
  EXPECT_GE(beats, 6);
  EXPECT_GE(subs, beats - 1);
}

TEST_F(PracticeTest, TheMKeyMutesEveryNoteAndLeavesTheLamps) {
  WriteSettings("[PRACTICE]\nMute=1\nSubdivision=2\n");
  Start();
  EXPECT_TRUE(NoteOns().empty());
  EXPECT_EQ(Lamps(), "GR");
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 2 per beat, muted");
  Press('M');
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 2 per beat");
  RunBeatUntil(T + 600);
  Press('M', FMain->SBBeats);
  RunBeatUntil(T + 1002);
  EXPECT_EQ(Lamps(), "G-");
  RunBeatUntil(T + 1600);
  ExpectHeard({{250, kSub, kSubVelocity}, {500, kMinor, kLoud}}, 1600);
  Quit();
  EXPECT_EQ(PracticeLines(), (std::vector<std::string>{"PRACTICE/Mute=1", "PRACTICE/Subdivision=2"}));
}

// A file without the practice keys stays without them; each is written only once its key
// changed it, a malformed text left as it is until then.
TEST_F(PracticeTest, EachSettingIsWrittenBackOnlyOnceItsKeyHasChangedIt) {
  struct Case {
    std::string file;
    std::string keys;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"", "", {}},
      {"[PRACTICE]\nSubdivision=3\nAccents=X..\nSubNote=44\nTrainer=80-x\n",
       "",
       {"PRACTICE/Subdivision=3", "PRACTICE/Accents=X..", "PRACTICE/SubNote=44", "PRACTICE/Trainer=80-x"}},
      {"", "D", {"PRACTICE/Subdivision=2"}},
      {"", "DDDD", {"PRACTICE/Subdivision=1"}},
      {"[PRACTICE]\nSilent=3/1\n", "G", {"PRACTICE/Silent=3/1 off"}},
      {"[PRACTICE]\nSilent=lots\n", "G", {"PRACTICE/Silent=2/2"}},
      {"[PRACTICE]\nTrainer=80-120/+2/4\n", "R", {"PRACTICE/Trainer=80-120/+2/4 off"}},
      {"[PRACTICE]\nTrainer=120-80/-2/4 off\n", "R", {"PRACTICE/Trainer=120-80/-2/4"}},
      {"[PRACTICE]\nTrainer=80-x\n", "R", {"PRACTICE/Trainer=80-x"}},
      {"", "R", {}},
      {"", "M", {"PRACTICE/Mute=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " and " + c.keys);
    WriteSettings(c.file);
    clock->Set(T);
    testing::internal::CaptureStderr();
    Start();
    for (const char key : c.keys) Press(key);
    Quit();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(PracticeLines(), c.written);
    std::filesystem::remove(SettingsPath());
  }
}

TEST_F(PracticeTest, AMalformedValueIsSaidInOneLineAndTheSettingIsOff) {
  struct Case {
    std::string line;
    std::string said;
  };
  const Case cases[] = {
      {"Subdivision=5", "Subdivision=\"5\": not 1, 2, 3 or 4 clicks a beat; one click a beat"},
      {"SubNote=200", "SubNote=\"200\": not a number from 0 to 127; note 42"},
      {"Accents=Xo", "Accents=\"Xo\": not a row of X (the major tick), x (the minor tick) and . (silence); "
                     "the major tick falls on the first beat of a bar"},
      {"Silent=0/2", "Silent=\"0/2\": the bars played and the bars silent are 1 to 99 each; no bar is silent"},
      {"Trainer=80-x", "Trainer=\"80-x\": not FROM-TO/STEP/BARS, as 80-120/+2/4; the trainer is off"},
      {"Trainer=80-120/-2/4", "Trainer=\"80-120/-2/4\": STEP does not lead from FROM to TO; the trainer is off"},
      {"Mute=yes", "Mute=\"yes\": not a number: 0 sounds, 1 mutes; the sound is on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    device = std::make_shared<headless::RecordingMidiDevice>();
    headless::SetMidiMapper(device);
    WriteSettings("[PRACTICE]\n" + c.line + "\n");
    clock->Set(T);
    testing::internal::CaptureStderr();
    Start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pendulix: [PRACTICE] " + c.said + "\n");
    EXPECT_EQ(FMain->Caption(), "Pendulix");
    RunBeatUntil(T + 600);
    ExpectHeard({{0, kMajor, kLoud}, {500, kMinor, kLoud}}, 600);
    Quit();
    EXPECT_EQ(PracticeLines(), std::vector<std::string>{"PRACTICE/" + c.line});
  }
}

}  // namespace
