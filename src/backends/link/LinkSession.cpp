// SPDX-License-Identifier: GPL-3.0-or-later
// The Link backend: the beat session shared with other programs on the local network, through
// Ableton Link.
//
// Implements (os/BeatSessionBackend.h): Open, and the session it opens. Calls os for: the tick
// clock (os/Clock.h), to which it converts Link's moments.
//
// Carries, for the library below it:
// - Link's clock is CLOCK_MONOTONIC_RAW, which every Link program on the machine shares, not
//   the tick clock (CLOCK_BOOTTIME, slewed by NTP): the two are set side by side afresh at every
//   look and change, so that no difference in their rates ever adds up;
// - Link starts its threads with the object, enabled or not: the object is made only when the
//   program first turns Link on (os/BeatSession.cpp), so that one that never does has none;
// - Link's audio-thread look may be taken by one thread only, and must not meet that thread's
//   own commits: the beat thread alone looks that way and never commits; the main thread looks
//   and commits through the application's calls, which take Link's lock;
// - Link calls its callbacks on its own thread: they are handed on as they come, and os turns
//   them into a posted message.
#include <ableton/Link.hpp>

#include <chrono>
#include <mutex>

#include "os/BeatSessionBackend.h"
#include "os/Clock.h"

namespace link_backend {
namespace {

using std::chrono::microseconds;

// What a tempo starts at before anything is committed; the program commits its own first.
constexpr double kFirstTempo = 120.0;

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
    return os::BeatSessionLook{state.tempo(), now.count() + ahead, state.beatAtTime(now, quantum), state.isPlaying()};
  }

  ableton::Link link_;
};

}  // namespace
}  // namespace link_backend

namespace os::beat_session_backend {

std::unique_ptr<BeatSessionBackend> Open() { return std::make_unique<link_backend::LinkSession>(); }

}  // namespace os::beat_session_backend
