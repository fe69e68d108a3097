// SPDX-License-Identifier: GPL-3.0-or-later
// The beat thread on the virtual clock, into a recording MIDI device: what it sends, when,
// and what it does to the lamps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "Main.h"
#include "support/BareMainForm.h"
#include "backends/headless/RecordingMidi.h"
#include "backends/headless/VirtualClock.h"
#include "os/Time.h"
#include "support/EventLoop.h"
#include "support/ServingWait.h"

namespace {

using headless::RecordedMessage;
using headless::RecordingMidiDevice;
using namespace std::chrono_literals;

struct LampUpdate {
  DWORD tick;
  bool green;
  bool red;
};

// The main form as the beat thread sees it, keeping every lamp update it is sent.
class RecordingForm : public TFMain {
 public:
  using TFMain::TFMain;
  std::vector<LampUpdate> updates;
  // Runs inside the handler, while the beat thread waits for the answer.
  std::function<void()> onLampUpdate;

  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_LAMPUPDATE) {
      updates.push_back({GetTickCount(), FBeatLamp, FAccentLamp});
      if (onLampUpdate) onLampUpdate();
    }
    TFMain::Dispatch(message);
  }
};

constexpr BYTE kNoteOn = 0x99;
constexpr BYTE kNoteOff = 0x89;

constexpr ULONGLONG Us(std::uint64_t ms) { return ms * 1000u; }

class TickThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::SetMidiMapper(device);
    form = MakeBareMainForm<RecordingForm>();
    FMain = form;
    form->MOInterface->OnError = [this](TObject*) { ++errors; };
    form->MOInterface->SetActive(true);
    thread = MakeTickThread(500, 4);
  }

  void TearDown() override {
    form->onLampUpdate = nullptr;  // it may refer to the finished test's locals
    clock->ReleaseHold();
    EndBeat(thread, form);
    headless::SetMidiMapper(nullptr);
  }

  // Lets the beat thread run until it sleeps at or after `moment`, and holds it there.
  void RunUntil(std::uint64_t moment) {
    clock->HoldAt(moment);
    headless::WaitUntilHeld(*clock);
  }
  void Continue() { clock->ReleaseHold(); }

  std::vector<RecordedMessage> NoteOns() const { return Filter(kNoteOn); }
  std::vector<RecordedMessage> NoteOffs() const { return Filter(kNoteOff); }
  std::vector<RecordedMessage> Filter(BYTE status) const {
    std::vector<RecordedMessage> found;
    for (const auto& m : device->Messages())
      if (m.Status() == status) found.push_back(m);
    return found;
  }
  std::vector<int> NoteOnNotes() const {
    std::vector<int> notes;
    for (const auto& m : NoteOns()) notes.push_back(m.Data1());
    return notes;
  }

  static constexpr std::uint64_t T = 1'000'000;  // the clock's start: the first beat
  headless::ScopedVirtualClock clock{T};
  std::shared_ptr<RecordingMidiDevice> device = std::make_shared<RecordingMidiDevice>();
  RecordingForm* form = nullptr;
  TTickThread* thread = nullptr;
  int errors = 0;
};

TEST_F(TickThreadTest, FollowsTheTimelineOfOneBeatToTheNext) {
  thread->Resume();
  RunUntil(T + 502);

  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[0].tick, T) << "the first pass sounds an accented beat at once";
  EXPECT_EQ(ons[0].message, 0x7F2599u);
  EXPECT_EQ(ons[1].tick, T + 500) << "the last poll sleeps only up to the due moment";
  EXPECT_EQ(ons[1].message, 0x7F2199u);
  EXPECT_EQ(ons[0].due, Us(T));
  EXPECT_EQ(ons[1].due, Us(T + 500)) << "each note-on carries its due moment";

  const DWORD expectedOffTicks[] = {131, 231, 331, 431, 480, 481, 486, 491, 496};
  const auto offs = NoteOffs();
  ASSERT_EQ(offs.size(), std::size(expectedOffTicks));
  for (std::size_t i = 0; i < offs.size(); ++i) {
    EXPECT_EQ(offs[i].tick - T, expectedOffTicks[i]) << "note-off " << i;
    EXPECT_EQ(offs[i].Data1(), i == 0 ? 37 : 33) << "the major tick goes off first, then the minor";
    EXPECT_EQ(offs[i].Data2(), 0);
  }

  // Lamps: both lit by the accented beat, both off at the first note-off, green alone next.
  ASSERT_GE(form->updates.size(), 11u);
  EXPECT_TRUE(form->updates[0].green && form->updates[0].red);
  EXPECT_EQ(form->updates[0].tick, T);
  EXPECT_FALSE(form->updates[1].green || form->updates[1].red);
  EXPECT_EQ(form->updates[1].tick, T + 131);
  EXPECT_TRUE(form->updates[10].green && !form->updates[10].red);
  EXPECT_EQ(form->updates[10].tick, T + 500);
  for (const auto& off : offs) EXPECT_EQ(off.due, Us(off.tick)) << "note-offs go at once";
}

TEST_F(TickThreadTest, KeepsTheExactTempoBeatAfterBeat) {
  // Each beat is due a whole number of exact periods after the first, fractions kept, and
  // sounds on the tick on which that moment falls.
  for (const int tempo : {120, 90, 250, 7}) {
    TearDown();
    device = std::make_shared<RecordingMidiDevice>();
    clock->Set(T);
    SetUp();
    thread->FInterval.SetTempo(tempo);
    const int beats = tempo == 7 ? 40 : 1000;
    const double period = 60000.0 / tempo;
    thread->Resume();
    RunUntil(T + static_cast<std::uint64_t>(period * (beats - 1)) + 2);
    const auto ons = NoteOns();
    ASSERT_EQ(ons.size(), static_cast<std::size_t>(beats)) << "tempo " << tempo;
    for (std::size_t k = 0; k < ons.size(); ++k) {
      const auto expectedDue = Us(T) + static_cast<ULONGLONG>(std::llround(k * 60'000'000.0 / tempo));
      ASSERT_EQ(ons[k].due, expectedDue) << "tempo " << tempo << ", beat " << k;
      ASSERT_EQ(ons[k].tick, static_cast<DWORD>((expectedDue + 999) / 1000)) << "tempo " << tempo << ", beat " << k;
    }
  }
}

TEST_F(TickThreadTest, ATempoChangeTakesEffectFromTheLastBeatsDueMoment) {
  bool changed = false;
  form->onLampUpdate = [&] {
    if (!changed && GetTickCount() >= T + 700) {  // the note-off pass at T+731
      changed = true;
      thread->FInterval.SetTempo(90);
    }
  };
  thread->Resume();
  RunUntil(T + 2600);
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 5u);
  const ULONGLONG expected[] = {Us(T), Us(T + 500), Us(T + 500) + 666'667, Us(T + 500) + 1'333'333,
                                Us(T + 500) + 2'000'000};
  for (std::size_t k = 0; k < ons.size(); ++k) EXPECT_EQ(ons[k].due, expected[k]) << "beat " << k;
  EXPECT_EQ(ons[2].tick, T + 1167);
}

TEST_F(TickThreadTest, ATempoSetWhileTheBeatRunsIsTakenWholeNeverHalfOfTheLastOne) {
  // Another thread sets the tempo again and again while the beat runs on the virtual clock:
  // every beat is one exact period of one of the two tempos after the last, never the whole
  // milliseconds of one of them or a length made of both.
  thread->FInterval.SetTempo(90);
  thread->Resume();
  std::atomic<bool> stop{false};
  std::thread setter([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) thread->FInterval.SetTempo(i % 2 != 0 ? 70 : 90);
  });
  RunUntil(T + 60'000);
  stop = true;
  setter.join();
  const auto ons = NoteOns();
  ASSERT_GE(ons.size(), 70u);
  for (std::size_t k = 1; k < ons.size(); ++k) {
    const auto length = static_cast<std::int64_t>(ons[k].due - ons[k - 1].due);
    const bool exact90 = std::llabs(length - 666'667) <= 1, exact70 = std::llabs(length - 857'143) <= 1;
    ASSERT_TRUE(exact90 || exact70) << "beat " << k << " came " << length << " us after the last";
  }
}

TEST_F(TickThreadTest, APassLaterThanAPeriodStartsTheGridAfreshWithoutABurst) {
  struct Case {
    std::uint64_t stall;
    // The beats after it: the tick each sounds on and its due moment, from the held moment.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> beats;
  };
  // Held in the Sleep(0) at T+30; the pass after the stall comes 1 ms after it.
  const Case cases[] = {
      // Less than a period behind: sounded at once, stamped with its due moment, grid kept.
      {700, {{731, 500}, {1000, 1000}, {1500, 1500}}},
      // More than a period behind: one beat at once, the grid starting afresh from it.
      {1700, {{1731, 1731}, {2231, 2231}, {2731, 2731}}},
  };
  for (const Case& c : cases) {
    TearDown();
    device = std::make_shared<RecordingMidiDevice>();
    clock->Set(T);
    SetUp();
    thread->Resume();
    RunUntil(T + 1);
    ASSERT_EQ(GetTickCount(), T + 30);
    clock->Advance(c.stall);
    Continue();
    RunUntil(T + c.beats.back().first + 1);
    const auto ons = NoteOns();
    ASSERT_EQ(ons.size(), 1 + c.beats.size()) << "stall " << c.stall;
    for (std::size_t k = 0; k < c.beats.size(); ++k) {
      EXPECT_EQ(ons[k + 1].tick, T + c.beats[k].first) << "stall " << c.stall << ", beat " << k + 1;
      EXPECT_EQ(ons[k + 1].due, Us(T + c.beats[k].second)) << "stall " << c.stall << ", beat " << k + 1;
    }
  }
}

TEST_F(TickThreadTest, AccentsTheFirstBeatOfEachBar) {
  struct Case {
    Byte beats;
    std::vector<int> notes;
  };
  const Case cases[] = {
      {4, {37, 33, 33, 33, 37, 33, 33, 33, 37}},
      {1, {37, 37, 37, 37}},
      {3, {37, 33, 33, 37, 33}},
  };
  for (const Case& c : cases) {
    TearDown();
    device = std::make_shared<RecordingMidiDevice>();
    clock->Set(T);
    SetUp();
    thread->FBeats = c.beats;
    thread->Resume();
    RunUntil(T + 500 * (c.notes.size() - 1) + 1);
    EXPECT_EQ(NoteOnNotes(), c.notes) << "beats " << int{c.beats};
  }
}

TEST_F(TickThreadTest, ABarLengthChangedMidBarTakesEffectThroughTheNextCount) {
  struct Case {
    Byte before, after;
    int changeAtBeat;
    std::vector<int> notes;
  };
  const Case cases[] = {
      // FBeat 5 of 8, shortened to 3: the next beat is ordinary, 6 mod 3 = 0 accents the one after.
      {8, 3, 5, {37, 33, 33, 33, 33, 33, 37, 33}},
      // FBeat 3 of 4, lengthened to 8: the bar runs on to 8 beats.
      {4, 8, 3, {37, 33, 33, 33, 33, 33, 33, 33, 37}},
  };
  for (const Case& c : cases) {
    TearDown();
    device = std::make_shared<RecordingMidiDevice>();
    clock->Set(T);
    SetUp();
    thread->FBeats = c.before;
    int beatsSounded = 0;
    form->onLampUpdate = [&] {
      if (form->FBeatLamp && ++beatsSounded == c.changeAtBeat) thread->FBeats = c.after;
    };
    thread->Resume();
    RunUntil(T + 500 * (c.notes.size() - 1) + 1);
    EXPECT_EQ(NoteOnNotes(), c.notes) << int{c.before} << " to " << int{c.after};
  }
}

TEST_F(TickThreadTest, AShorterIntervalThatHasPassedSoundsTheBeatAtTheNextPass) {
  thread->FInterval = 7500;
  int updates = 0;
  form->onLampUpdate = [&] {
    if (++updates == 4) thread->FInterval = 240;  // the note-off pass at T+331
  };
  thread->Resume();
  RunUntil(T + 400);
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[1].tick, T + 331) << "the sleep after the change already finds the beat due";
  EXPECT_EQ(ons[1].due, Us(T + 240)) << "due one new interval after the last beat";
}

TEST_F(TickThreadTest, BeatsStayOneIntervalApartAcrossTheWrapOfTheTickCount) {
  clock->Set((std::uint64_t{1} << 32) - 700);
  const DWORD start = GetTickCount();
  thread->Resume();
  RunUntil((std::uint64_t{1} << 32) + 400);
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[0].tick, start);
  EXPECT_EQ(static_cast<DWORD>(ons[1].tick - ons[0].tick), 500u);
  EXPECT_EQ(static_cast<DWORD>(ons[2].tick - ons[1].tick), 500u);
  EXPECT_EQ(ons[2].due - ons[1].due, Us(500));
  EXPECT_LT(ons[2].tick, ons[1].tick) << "the counter wrapped between them";
}

TEST_F(TickThreadTest, APauseKeepsLampsAndNoteAndTheBarGoesOnAfterIt) {
  thread->Resume();
  RunUntil(T + 1);  // held in the sleep right after the accented beat: lamps lit, note on
  thread->Suspend();
  Continue();
  const std::size_t sent = device->Count();
  const std::size_t updates = form->updates.size();

  // A pause of 10 s, across which no pass runs.
  std::this_thread::sleep_for(20ms);
  clock->Advance(10'000);
  EXPECT_EQ(device->Count(), sent);
  EXPECT_EQ(form->updates.size(), updates);
  EXPECT_TRUE(form->FBeatLamp);
  EXPECT_TRUE(form->FAccentLamp);

  const DWORD resumedAt = GetTickCount();
  thread->Resume();
  RunUntil(resumedAt + 100);
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_LE(ons[1].tick - resumedAt, 100u) << "the missed beats are not sounded; the next one is";
  EXPECT_EQ(ons[1].Data1(), 33) << "the bar goes on with its second beat";
  EXPECT_EQ(ons[1].due, Us(ons[1].tick)) << "due when it sounds: the grid starts afresh";
}

TEST_F(TickThreadTest, APauseEndedBeforeTheNextBeatKeepsTheGrid) {
  thread->Resume();
  RunUntil(T + 200);
  thread->Suspend();
  Continue();
  clock->Advance(100);
  thread->Resume();
  RunUntil(T + 1002);
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[1].due, Us(T + 500));
  EXPECT_EQ(ons[2].due, Us(T + 1000));
}

TEST_F(TickThreadTest, AResumeThroughTheThreadClassEndsAPauseAsTheFormsDoes) {
  thread->Resume();
  RunUntil(T + 200);
  thread->Suspend();
  Continue();
  clock->Advance(400);  // the beat due at T+500 missed, by less than a period
  const DWORD resumedAt = GetTickCount();
  static_cast<TThread&>(*thread).Resume();
  RunUntil(resumedAt + 100);
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_LE(ons[1].tick - resumedAt, 100u);
  EXPECT_EQ(ons[1].due, Us(ons[1].tick)) << "the missed beat is not stamped in the past: the grid starts afresh";
}

TEST_F(TickThreadTest, APauseThatSpansTheWrapEndsWithTheNextBeat) {
  const std::uint64_t start = (std::uint64_t{1} << 32) - 300;
  clock->Set(start);
  thread->Resume();
  RunUntil(start + 1);
  thread->Suspend();
  Continue();
  clock->Advance(1000);
  const DWORD resumedAt = GetTickCount();
  ASSERT_LT(resumedAt, 1000u) << "past the wrap";
  thread->Resume();
  RunUntil(std::uint64_t{1} << 32 | (resumedAt + 100));
  const auto ons = NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_LE(static_cast<DWORD>(ons[1].tick - resumedAt), 100u);
}

TEST_F(TickThreadTest, FreeWhilePausedReturnsAtOnceAndNothingFollows) {
  thread->Resume();
  RunUntil(T + 200);
  thread->Suspend();
  Continue();
  const std::size_t sent = device->Count();
  const std::size_t updates = form->updates.size();
  const auto start = std::chrono::steady_clock::now();
  std::exchange(thread, nullptr)->Free();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(device->Count(), sent);
  EXPECT_EQ(form->updates.size(), updates);
}

TEST_F(TickThreadTest, TerminateAndFreeWhileTheThreadWaitsForItsLampUpdate) {
  thread->Resume();
  RunUntil(T + 31);
  Continue();
  // The next pass (T+131) sends a lamp update that nobody serves until Free does.
  std::this_thread::sleep_for(20ms);
  thread->Terminate();
  const auto start = std::chrono::steady_clock::now();
  std::exchange(thread, nullptr)->Free();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(form->updates.back().tick, T + 131);
}

TEST_F(TickThreadTest, WithoutADeviceTheLampsStillFlash) {
  form->MOInterface->DefaultDevice = 5;  // names no device
  form->MOInterface->SetActive(true);
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(form->MOInterface->FHandle);
  thread->Resume();
  RunUntil(T + 1100);
  EXPECT_EQ(device->Count(), 0u);
  EXPECT_GE(form->updates.size(), 20u);
  EXPECT_GE(errors, 20) << "every note fails in silence";
}

TEST_F(TickThreadTest, ADeviceThatFailsMidRunIsReportedAndTheBeatGoesOn) {
  device->FailSendsAfter(3, MMSYSERR_ERROR);
  thread->Resume();
  RunUntil(T + 1600);
  EXPECT_EQ(device->Count(), 3u);
  EXPECT_GT(errors, 10);
  int beats = 0;
  for (const auto& update : form->updates) beats += update.green;
  EXPECT_EQ(beats, 4) << "beats at T, T+500, T+1000 and T+1500";
}

TEST_F(TickThreadTest, WithoutAnErrorHandlerAFailureEndsTheThread) {
  form->MOInterface->OnError = nullptr;
  device->FailSendsAfter(1, MMSYSERR_ERROR);
  thread->Resume();
  ASSERT_TRUE(pendulix_tests::WaitServing([&] { return thread->Finished(); }, 60s, "the beat thread to end"));
  ASSERT_TRUE(thread->FatalException());
  EXPECT_THROW(std::rethrow_exception(thread->FatalException()), EMidiOutError);
  // The note-off pass cleared the green lamp, then failed before it could clear the red one.
  EXPECT_FALSE(form->FBeatLamp);
  EXPECT_TRUE(form->FAccentLamp) << "the lamps keep their last state";
}

TEST_F(TickThreadTest, ABarOfZeroBeatsEndsTheThread) {
  thread->FBeats = 0;
  thread->Resume();
  ASSERT_TRUE(pendulix_tests::WaitServing([&] { return thread->Finished(); }, 60s, "the beat thread to end"));
  EXPECT_THROW(std::rethrow_exception(thread->FatalException()), EDivByZero);
  EXPECT_EQ(NoteOns().size(), 1u);
}

TEST(TickThreadRealClockTest, BeatsComeAboutOneIntervalApart) {
  auto device = std::make_shared<RecordingMidiDevice>();
  headless::SetMidiMapper(device);
  auto* form = MakeBareMainForm();
  FMain = form;
  form->MOInterface->SetActive(true);
  auto* thread = MakeTickThread(240, 4);
  thread->Resume();
  EXPECT_TRUE(pendulix_tests::WaitServing(
      [&] {
        int ons = 0;
        for (const auto& m : device->Messages()) ons += m.Status() == kNoteOn;
        return ons >= 5;
      },
      60s, "five beats on the real clock"));
  EndBeat(thread, form);
  headless::SetMidiMapper(nullptr);

  std::vector<RecordedMessage> beats;
  for (const auto& m : device->Messages())
    if (m.Status() == kNoteOn) beats.push_back(m);
  for (std::size_t i = 1; i < beats.size(); ++i) {
    // The tick count says the interval has passed, give or take how much later one wake-up was
    // than the other: a few ms where timed waits end on whole milliseconds (Windows, wine); the
    // real clock says how late it came.
    EXPECT_GE(beats[i].tick - beats[i - 1].tick, 235u);
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(beats[i].time - beats[i - 1].time);
    EXPECT_LE(interval.count(), 400) << "generous: a loaded machine may be late";
  }
}

}  // namespace
