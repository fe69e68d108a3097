// SPDX-License-Identifier: GPL-3.0-or-later
// The Link backend: the beat session shared with other programs on the local network, through
// Ableton Link.
//
// Implements (os/BeatSessionBackend.h): Open, and the session it opens. Calls os for: the tick
// clock (os/Clock.h), to which it converts Link's moments.
//
// Carries, for the library below it:
// - Link's clock is CLOCK_MONOTONIC_RAW on Linux, which every Link program on the machine
//   shares, not the tick clock (CLOCK_BOOTTIME, slewed by NTP): the two are set side by side
//   afresh at every look and change, so that no difference in their rates ever adds up. On
//   Windows both are the performance counter, in microseconds each (Link rounds its own
//   conversion), and the same readings side by side find them a constant apart;
// - Link starts its threads with the object, enabled or not: the object is made only when the
//   program first turns Link on (os/BeatSession.cpp), so that one that never does has none;
// - Link's audio-thread look may be taken by one thread only, and must not meet that thread's
//   own commits: the beat thread alone looks that way and never commits; the main thread looks
//   and commits through the application's calls, which take Link's lock;
// - Link calls its callbacks on its own thread: they are handed on as they come, and os turns
//   them into a posted message;
// - Link keeps beats and moments in 64-bit integers, which a peer's timeline near their ends
//   overflows (they wrap: this file is built with -fwrapv), and its beat then stands still or
//   leaps: a look whose beat does not move on by its tempo gives a beat that is not a number.
#include <ableton/Link.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

#include "os/BeatSessionBackend.h"
#include "os/Clock.h"

namespace link_backend {
namespace {

using std::chrono::microseconds;

// What a tempo starts at before anything is committed; the program commits its own first.
constexpr double kFirstTempo = 120.0;
// A look compares the beat now with the beat this much later, which must be later by the tempo
// within the rounding of Link's microbeats and microseconds per beat, and of its doubles near
// the ends of its integers (a few thousandths of a beat: a session that a peer took there and
// then left stays there, and is usable).
constexpr microseconds kBeatCheckSpan{1'000'000};
constexpr double kBeatCheckTolerance = 0.05;

class LinkSession final : public os::BeatSessionBackend {
 public:
  LinkSession() : link_(kFirstTempo) {}

  ~LinkSession() override {
    // Its callbacks may be running on Link's thread until the object ends them.
    link_.setNumPeersCallback([](std::size_t) {});
    link_.setTempoCallback([](double) {});
    link_.setStartStopCallback([](bool) {});
  }

  void Enable(bool enable) override { link_.enable(enable); }
  void EnableStartStopSync(bool enable) override { link_.enableStartStopSync(enable); }
  std::size_t Peers() const override { return link_.numPeers(); }

  os::BeatSessionLook LookFromBeatThread(double quantum) override {
    return LookAt(link_.captureAudioSessionState(), quantum);
  }

  os::BeatSessionLook Look(double quantum) override { return LookAt(link_.captureAppSessionState(), quantum); }

  void SetTempo(double bpm) override {
    auto state = link_.captureAppSessionState();
    state.setTempo(bpm, link_.clock().micros());
    link_.commitAppSessionState(state);
  }

  void RequestBeat(double beat, std::int64_t moment, double quantum) override {
    auto state = link_.captureAppSessionState();
    state.requestBeatAtTime(beat, microseconds(moment - TickClockAhead()), quantum);
    link_.commitAppSessionState(state);
  }

  void SetPlaying(bool playing) override {
    auto state = link_.captureAppSessionState();
    state.setIsPlaying(playing, link_.clock().micros());
    link_.commitAppSessionState(state);
  }

  void OnChange(std::function<void()> changed) override {
    link_.setNumPeersCallback([changed](std::size_t) { changed(); });
    link_.setTempoCallback([changed](double) { changed(); });
    link_.setStartStopCallback([changed](bool) { changed(); });
  }

 private:
  // How far the tick clock is ahead of Link's, from readings of the two side by side: Link's
  // read on either side of the tick clock's, so that the difference is the tick clock's at
  // the middle of Link's two readings.
  std::int64_t TickClockAhead() const {
    const std::int64_t before = link_.clock().micros().count();
    const auto tick = static_cast<std::int64_t>(os::CurrentClock().NowUs());
    const std::int64_t after = link_.clock().micros().count();
    return tick - (before + (after - before) / 2);
  }

  os::BeatSessionLook LookAt(const ableton::Link::SessionState& state, double quantum) const {
    const std::int64_t ahead = TickClockAhead();
    const microseconds now = link_.clock().micros();
    const double beat = state.beatAtTime(now, quantum);
    const double later = state.beatAtTime(now + kBeatCheckSpan, quantum);
    const double span = state.tempo() * static_cast<double>(kBeatCheckSpan.count()) / 60e6;
    const bool movesOn = std::abs(later - beat - span) < kBeatCheckTolerance;
    // In doubles: a moment near the end of Link's integers must not overflow on the way.
    const double playingMoment = static_cast<double>(state.timeForIsPlaying().count()) + static_cast<double>(ahead);
    return os::BeatSessionLook{state.tempo(), now.count() + ahead,
                               movesOn ? beat : std::numeric_limits<double>::quiet_NaN(), state.isPlaying(),
                               playingMoment};
  }

  ableton::Link link_;
};

}  // namespace
}  // namespace link_backend

namespace os::beat_session_backend {

std::unique_ptr<BeatSessionBackend> Open() { return std::make_unique<link_backend::LinkSession>(); }

}  // namespace os::beat_session_backend
