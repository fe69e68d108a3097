// SPDX-License-Identifier: GPL-3.0-or-later
// The beat shared with other programs on the network, with the whole application on the
// headless backend, whose session's peers the test plays: the session's timeline as the beat's
// grid, the tempo both ways, the transport, the L key, the title and the settings file.
#include <cmath>
#include <limits>

#include "AppFixture.h"
#include "backends/headless/BeatSession.h"
#include "os/Time.h"

namespace {

using headless::FakeBeatSession;

// The application runs against a fake session whose peers the test plays, and the notes sent are
// checked against that session's timeline. A note is heard one device latency after it is due, so
// this value is given to the device in SetUp and added to a due time before asking which beat of
// the session it falls on. What a peer changes reaches the form with the next RunUntilIdle, and
// RunBeatUntil then lets the beat play on. Due times are in microseconds and the clock in
// milliseconds, hence the factors of 1000.
constexpr std::uint64_t kLatencyUs = 26'000;  // the device's, as the built-in synthesizer's

class LinkTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    device->SetLatency(kLatencyUs);
  }

  static FakeBeatSession& Session() { return FakeBeatSession::Instance(); }

  // The session's beat at which each note-on after `from` (µs) is heard.
  std::vector<double> HeardBeats(ULONGLONG from) const {
    std::vector<double> beats;
    for (const auto& m : NoteOns())
      if (m.due > from) beats.push_back(Session().BeatAt(static_cast<double>(m.due + kLatencyUs)));
    return beats;
  }

  // Each note-on after `from` is heard on a whole beat of the session (a whole number of
  // `beatsPerClick`), the accent where the session's bar of `quantum` beats begins, each
  // `interval` µs after the one before.
  void ExpectOnTheSession(ULONGLONG from, double beatsPerClick, double quantum, double interval) const {
    std::vector<headless::RecordedMessage> notes;
    for (const auto& m : NoteOns())
      if (m.due > from) notes.push_back(m);
    ASSERT_GE(notes.size(), 3u);
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const double beat = Session().BeatAt(static_cast<double>(notes[k].due + kLatencyUs));
      // Dividing by beatsPerClick turns this into a check for whole numbers: at two beats a click,
      // beat 6 gives 3 and passes, while beat 5 gives 2.5 and fails.
      EXPECT_NEAR(beat / beatsPerClick, std::round(beat / beatsPerClick), 1e-5) << k;
      // fmod keeps the sign of the beat, so quantum is added and the remainder taken again. In a
      // bar of 4, beat -3 gives -3, then 1; beat -4 gives 0, then 4, then 0, the start of a bar.
      const bool barBegins = std::fmod(std::fmod(std::round(beat), quantum) + quantum, quantum) == 0;
      EXPECT_EQ(notes[k].Data1(), barBegins ? 37 : 33) << "beat " << beat;
      if (k > 0) {
        EXPECT_NEAR(static_cast<double>(notes[k].due - notes[k - 1].due), interval, 1.0) << k;
      }
    }
  }

  void PressL() {
    headless::PressKey('L', "l");
    headless::RunUntilIdle();
  }
};

TEST_F(LinkTest, OffUnlessTheSettingsOrTheLKeyTurnItOn) {
  // The count is compared with its value before the start, not with zero, as tests run earlier in
  // the same process may have opened the session.
  const int opens = Session().Opens();
  Start();
  RunBeatUntil(T + 1100);
  EXPECT_EQ(Session().Opens(), opens) << "no session is made, and nothing goes on the network";
  EXPECT_EQ(FMain->Caption(), "Pendulix");
}

TEST_F(LinkTest, TurnedOnItStartsTheSessionAloneWithItsOwnTempoAndBeatsWhichGoOnUnchanged) {
  WriteSettings("[PENDULIX]\nTempo=90\n[LINK]\nEnabled=1\n");
  Start();
  EXPECT_TRUE(Session().Enabled());
  EXPECT_DOUBLE_EQ(Session().Tempo(), 90);
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 Link, 0 peers");
  RunBeatUntil(T + 2100);
  const auto notes = NoteOns();
  // Four beats fit into 2100 ms, the last at 2,000,000 µs. Three intervals of a whole-millisecond
  // 666 would end at 1,998,000 µs, which the tolerance of 1 µs below rules out.
  ASSERT_EQ(notes.size(), 4u);
  for (std::size_t k = 0; k < notes.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(notes[k].due), T * 1000.0 + 666'666.667 * static_cast<double>(k), 1.0) << k;
    EXPECT_NEAR(Session().BeatAt(static_cast<double>(notes[k].due + kLatencyUs)), static_cast<double>(k), 1e-5)
        << "the click is heard at the session's moment for its beat";
  }
  EXPECT_EQ(notes[0].Data1(), 37);
  EXPECT_EQ(notes[1].Data1(), 33);
}

TEST_F(LinkTest, APeersTempoMovesTheBeatAtOnceAndShowsInTheBoxRoundedAndInRange) {
  WriteSettings("[LINK]\nEnabled=1\n");
  Start();
  RunBeatUntil(T + 1100);
  Session().SetPeers(1);
  // 100.4 lies between two values of the box: the box shows 100, while the beat keeps the exact
  // 60e6 / 100.4, about 597,610 µs.
  Session().PeerSetsTempo(100.4);
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->SBTempo->Value(), 100);
  EXPECT_DOUBLE_EQ(Session().Tempo(), 100.4) << "the box following the session tells it nothing";
  RunBeatUntil(T + 6000);
  ExpectOnTheSession((T + 1100) * 1000, 1, 4, 60e6 / 100.4);

  // Faster than a click goes: every other beat of the session, a bar of 8 of its beats.
  const ULONGLONG from = GetTickCount64() * 1000;
  Session().PeerSetsTempo(300);
  headless::RunUntilIdle();
  // 300 is above the highest tempo of the box, 250, so the clicks go at half of it: 150 a minute,
  // or 60e6 / 150 = 400,000 µs apart.
  EXPECT_EQ(FMain->SBTempo->Value(), 150);
  RunBeatUntil(T + 11000);
  // The half second after the change is left out, since clicks on either side of it need not be
  // 400,000 µs apart.
  ExpectOnTheSession(from + 500'000, 2, 8, 400'000);
  // A tempo chosen in the box is the clicks' tempo: the session keeps its multiple.
  FMain->SBTempo->SetValue(151);
  EXPECT_DOUBLE_EQ(Session().Tempo(), 302);
}

TEST_F(LinkTest, ATempoChosenInTheBoxBecomesTheSessionsTempo) {
  WriteSettings("[LINK]\nEnabled=1\n");
  Start();
  Session().SetPeers(1);
  headless::Type("140");
  headless::PressKey(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_DOUBLE_EQ(Session().Tempo(), 140) << "typed";
  headless::PressKey(VK_UP);
  headless::RunUntilIdle();
  EXPECT_DOUBLE_EQ(Session().Tempo(), 141) << "the Up key";
  headless::PressKey('T', "t");
  headless::RunUntilIdle();
  clock->Advance(400);
  headless::PressKey('T', "t");
  headless::RunUntilIdle();
  EXPECT_DOUBLE_EQ(Session().Tempo(), 150) << "tapped";
  RunBeatUntil(T + 5000);
  ExpectOnTheSession((T + 1500) * 1000, 1, 4, 400'000);

  // Slower than a session goes (20): the session's slowest, in the box and in the beat.
  const ULONGLONG slow = GetTickCount64();
  headless::PressKey(VK_BACK);
  headless::PressKey(VK_BACK);
  headless::PressKey(VK_BACK);
  headless::Type("12");
  headless::PressKey(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_DOUBLE_EQ(Session().Tempo(), 20);
  RunBeatUntil(slow + 16000);
  EXPECT_EQ(FMain->SBTempo->Value(), 20);
  ExpectOnTheSession((slow + 4000) * 1000, 1, 4, 3'000'000);
}

TEST_F(LinkTest, TheLKeyTurnsItOffAndOnAndTheBeatGoesOnWithoutAJump) {
  WriteSettings("[LINK]\nEnabled=1\n");
  Start();
  RunBeatUntil(T + 1100);
  PressL();
  EXPECT_FALSE(Session().Enabled());
  EXPECT_EQ(FMain->Caption(), "Pendulix");
  RunBeatUntil(T + 2600);
  PressL();
  EXPECT_TRUE(Session().Enabled());
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 Link, 0 peers");
  RunBeatUntil(T + 4100);
  const auto notes = NoteOns();
  ASSERT_EQ(notes.size(), 9u);
  for (std::size_t k = 0; k < notes.size(); ++k) {
    // The times must match exactly: the beat stays on the grid it began on through the L at 1100
    // ms and the one at 2600 ms. The accent on each fourth k shows that the bar is not restarted
    // either.
    EXPECT_EQ(notes[k].due, T * 1000 + 500'000 * k) << k;
    EXPECT_EQ(notes[k].Data1(), k % 4 == 0 ? 37 : 33) << k;
  }
  Quit();
  EXPECT_NE(std::find(SettingsLines().begin(), SettingsLines().end(), "LINK/Enabled=1"), SettingsLines().end());
}

TEST_F(LinkTest, EnabledAndStartStopSyncAreWrittenBackOnlyOnceSet) {
  struct Case {
    std::string file;
    bool pressL;
    std::vector<std::string> written;
  };
  // A key is written if the file had it or L has set it. Where the file has neither key, L gives
  // Enabled=1 and no StartStopSync line; where it has Enabled=1, L gives 0 and StartStopSync stays
  // as read.
  const Case cases[] = {
      {"", false, {}},
      {"[LINK]\nEnabled=0\n", false, {"LINK/Enabled=0"}},
      {"[LINK]\nStartStopSync=1\n", false, {"LINK/StartStopSync=1"}},
      {"", true, {"LINK/Enabled=1"}},
      {"[LINK]\nEnabled=1\nStartStopSync=0\n", true, {"LINK/Enabled=0", "LINK/StartStopSync=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.pressL ? " and L" : ""));
    WriteSettings(c.file);
    clock->Set(T);
    Start();
    if (c.pressL) PressL();
    Quit();
    std::vector<std::string> written;
    for (const std::string& line : SettingsLines())
      if (line.rfind("LINK/", 0) == 0) written.push_back(line);
    EXPECT_EQ(written, c.written);
    // The exit may just have written keys to this file; removing it keeps them out of the next
    // case.
    std::filesystem::remove(SettingsPath());
  }
}

TEST_F(LinkTest, WithStartStopSyncPauseAndTheSessionsTransportFollowEachOther) {
  WriteSettings("[LINK]\nEnabled=1\nStartStopSync=1\n");
  Start();
  EXPECT_TRUE(Session().StartStopSync());
  EXPECT_TRUE(Session().Playing()) << "the beat runs, so the transport does";
  Session().SetPeers(1);
  Press(kPauseClick.x, kPauseClick.y);
  Release(kPauseClick.x, kPauseClick.y);
  EXPECT_TRUE(Inside().Paused());
  EXPECT_FALSE(Session().Playing()) << "PAUSE stops the session's transport";

  clock->Advance(2345);
  Session().PeerSetsPlaying(true);
  headless::RunUntilIdle();
  EXPECT_FALSE(Inside().Paused()) << "a peer's start resumes the beat";
  const ULONGLONG resumed = GetTickCount64() * 1000;
  RunBeatUntil(T + 6000);
  ExpectOnTheSession(resumed, 1, 4, 500'000);

  Session().PeerSetsPlaying(false);
  headless::RunUntilIdle();
  EXPECT_TRUE(Inside().Paused()) << "and its stop pauses it";
  EXPECT_FALSE(Session().Playing());
}

TEST_F(LinkTest, TheTitleCountsThePeersAndALineSaysWhenTheyComeAndGo) {
  WriteSettings("[LINK]\nEnabled=1\n");
  Start();
  // The capture begins after the start, so the text compared below holds just what the later
  // changes print.
  testing::internal::CaptureStderr();
  Session().SetPeers(2);
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 Link, 2 peers");
  Session().SetPeers(1);
  headless::RunUntilIdle();
  EXPECT_EQ(FMain->Caption(), "Pendulix \u2014 Link, 1 peer");
  Session().PeerSetsTempo(121);  // no peer came or went
  headless::RunUntilIdle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Pendulix: 2 peers in the Link session\nPendulix: 1 peer in the Link session\n");
  char title[64] = {};
  GetWindowText(FMain->Handle(), title, sizeof title);
  EXPECT_STREQ(title, "Pendulix \u2014 Link, 1 peer") << "the window's title, as the taskbar shows it";
}

TEST_F(LinkTest, ATimelineThatCannotPlaceAClickIsNotFollowedUntilItHasHeldSteadyForASecond) {
  const std::string notUsable = "Pendulix: the Link session's timeline is not usable; the beat goes on by itself\n";
  const std::string usable = "Pendulix: the Link session's timeline is usable again; the beat follows it\n";
  struct Case {
    const char* what;
    double absurdBeat;  // the session's beat from T + 1100 on, until it is put at `saneBeat`
    double saneBeat;
  };
  constexpr double kLeap = 0;  // the session leaps 10 beats ahead and stays there
  const Case cases[] = {
      {"a beat that is not a number", std::numeric_limits<double>::quiet_NaN(), 100.25},
      {"a beat beyond 2^52", 1e16, -7.5},
      {"a leap of 10 beats", kLeap, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device = std::make_shared<headless::RecordingMidiDevice>();
    device->SetLatency(kLatencyUs);
    headless::SetMidiMapper(device);
    WriteSettings("[LINK]\nEnabled=1\n");
    clock->Set(T);
    Start();
    Session().SetPeers(1);
    RunBeatUntil(T + 1100);
    testing::internal::CaptureStderr();
    ULONGLONG sane = GetTickCount64();
    if (c.absurdBeat == kLeap) {
      Session().Shift(10);
    } else {
      Session().PeerSetsBeat(c.absurdBeat);
      Session().PeerSetsTempo(90);  // nor is its tempo followed
      RunBeatUntil(T + 4100);
      EXPECT_EQ(FMain->SBTempo->Value(), 120);
      Session().PeerSetsBeat(c.saneBeat);
      sane = GetTickCount64();
    }
    RunBeatUntil(T + 9000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), notUsable + usable);

    // Until a second after the session is sane the beat keeps its own grid, which goes on from
    // the last beat on the session, the bar too; then it is on the session again.
    std::size_t own = 0;
    for (const auto& note : NoteOns()) {
      if (note.due >= (sane + 1000) * 1000) break;
      EXPECT_NEAR(static_cast<double>(note.due), T * 1000.0 + 500'000.0 * static_cast<double>(own), 1.0) << own;
      EXPECT_EQ(note.Data1(), own % 4 == 0 ? 37 : 33) << own;
      ++own;
    }
    EXPECT_GE(own, (sane + 1000 - T) / 500);
    const double tempo = c.absurdBeat == kLeap ? 120 : 90;
    EXPECT_EQ(FMain->SBTempo->Value(), tempo);
    ExpectOnTheSession((sane + 1200) * 1000, 1, 4, 60e6 / tempo);
    const auto all = NoteOns();
    // Picking up the session's phase: never within half a click of the last, nor more than a
    // click and a half after it.
    for (std::size_t k = 1; k < all.size(); ++k) {
      EXPECT_GE(static_cast<double>(all[k].due - all[k - 1].due), 60e6 / tempo / 2) << k;
      EXPECT_LE(static_cast<double>(all[k].due - all[k - 1].due), 1.5 * 60e6 / tempo + 1) << k;
    }
    Quit();
  }
}

TEST_F(LinkTest, WithStartStopSyncATransportStartedOrStoppedAnAbsurdTimeAwayIsNotFollowed) {
  WriteSettings("[LINK]\nEnabled=1\nStartStopSync=1\n");
  Start();
  Session().SetPeers(1);
  const double now = static_cast<double>(GetTickCount64()) * 1000;
  for (const double absurd : {now - 9.2e18, now + 9.2e18, std::numeric_limits<double>::quiet_NaN()}) {
    Session().PeerSetsPlaying(false, absurd);
    headless::RunUntilIdle();
    EXPECT_FALSE(Inside().Paused()) << "stopped at " << absurd;
    Session().PeerSetsPlaying(true, now);
    headless::RunUntilIdle();
  }
  Session().PeerSetsPlaying(false, now - 3.6e9);  // an hour ago
  headless::RunUntilIdle();
  EXPECT_TRUE(Inside().Paused()) << "a stop at a sane moment pauses the beat";
}

}  // namespace
