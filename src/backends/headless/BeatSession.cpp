// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/headless/BeatSession.h"

#include <algorithm>

#include "os/BeatSessionBackend.h"
#include "os/Clock.h"

namespace headless {
namespace {

double Now() { return static_cast<double>(os::CurrentClock().NowUs()); }

// Link keeps a session's tempo within these.
double LinkTempo(double bpm) { return std::clamp(bpm, 20.0, 999.0); }

class Backend final : public os::BeatSessionBackend {
 public:
  ~Backend() override { FakeBeatSession::Instance().Close(); }
  void Enable(bool enable) override { FakeBeatSession::Instance().Enable(enable); }
  void EnableStartStopSync(bool enable) override { FakeBeatSession::Instance().EnableStartStopSync(enable); }
  std::size_t Peers() const override { return FakeBeatSession::Instance().Peers(); }
  os::BeatSessionLook LookFromBeatThread(double quantum) override { return Look(quantum); }
  os::BeatSessionLook Look(double) override {
    os::BeatSessionLook look;
    FakeBeatSession::Instance().Look(look.tempo, look.moment, look.beat, look.playing, look.playingMoment);
    return look;
  }
  void SetTempo(double bpm) override { FakeBeatSession::Instance().SetTempo(bpm); }
  void RequestBeat(double beat, std::int64_t moment, double quantum) override {
    FakeBeatSession::Instance().RequestBeat(beat, moment, quantum);
  }
  void SetPlaying(bool playing) override { FakeBeatSession::Instance().SetPlaying(playing); }
  void OnChange(std::function<void()> changed) override { FakeBeatSession::Instance().Open(std::move(changed)); }
};

}  // namespace

FakeBeatSession& FakeBeatSession::Instance() {
  static FakeBeatSession session;
  return session;
}

bool FakeBeatSession::Enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

bool FakeBeatSession::StartStopSync() const {
  std::lock_guard lock(mutex_);
  return startStopSync_;
}

bool FakeBeatSession::Playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

double FakeBeatSession::Tempo() const {
  std::lock_guard lock(mutex_);
  return tempo_;
}

double FakeBeatSession::BeatAt(double moment) const {
  std::lock_guard lock(mutex_);
  // tempo_ / 60e6 is beats per microsecond: at 120, a moment 500000 after origin_ lies 500000 *
  // 120 / 60e6 = 1 beat after originBeat_. Moments before origin_ give smaller beats by the same
  // line.
  return originBeat_ + (moment - origin_) * tempo_ / 60e6;
}

int FakeBeatSession::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

void FakeBeatSession::SetPeers(std::size_t peers) {
  {
    std::lock_guard lock(mutex_);
    peers_ = peers;
  }
  // Called after the lock is released, because Changed takes the same mutex, which is not
  // recursive.
  Changed();
}

void FakeBeatSession::PeerSetsTempo(double bpm) { SetTempo(bpm); }

void FakeBeatSession::Shift(double beats) {
  {
    std::lock_guard lock(mutex_);
    // Moving the beat at the origin moves the beat at every moment by the same amount and leaves
    // the tempo alone.
    originBeat_ += beats;
  }
}

void FakeBeatSession::PeerSetsBeat(double beat) {
  std::lock_guard lock(mutex_);
  origin_ = Now();
  originBeat_ = beat;
}

void FakeBeatSession::PeerSetsPlaying(bool playing) { SetPlaying(playing); }

void FakeBeatSession::PeerSetsPlaying(bool playing, double moment) {
  bool changedNow = false;
  {
    std::lock_guard lock(mutex_);
    // As Link: the transport is shared only with start/stop sync on.
    if (!startStopSync_) return;
    changedNow = playing_ != playing;
    playing_ = playing;
    playingMoment_ = moment;
  }
  if (changedNow) Changed();
}

void FakeBeatSession::Open(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
  enabled_ = startStopSync_ = playing_ = false;
  playingMoment_ = Now();
  peers_ = 0;
  tempo_ = 120;
  origin_ = Now();
  originBeat_ = 0;
  ++opens_;
}

void FakeBeatSession::Close() {
  std::lock_guard lock(mutex_);
  changed_ = nullptr;
  enabled_ = false;
}

void FakeBeatSession::Enable(bool enable) {
  std::lock_guard lock(mutex_);
  enabled_ = enable;
}

void FakeBeatSession::EnableStartStopSync(bool enable) {
  std::lock_guard lock(mutex_);
  startStopSync_ = enable;
}

std::size_t FakeBeatSession::Peers() const {
  std::lock_guard lock(mutex_);
  return peers_;
}

void FakeBeatSession::Look(double& tempo, std::int64_t& moment, double& beat, bool& playing,
                           double& playingMoment) const {
  std::lock_guard lock(mutex_);
  const double now = Now();
  tempo = tempo_;
  moment = static_cast<std::int64_t>(now);
  beat = originBeat_ + (static_cast<double>(moment) - origin_) * tempo_ / 60e6;
  playing = playing_;
  playingMoment = playingMoment_;
}

void FakeBeatSession::SetTempo(double bpm) {
  {
    std::lock_guard lock(mutex_);
    SetTempoLocked(bpm);
  }
  Changed();
}

void FakeBeatSession::SetTempoLocked(double bpm) {
  // From now on, the beat at this moment kept.
  const double now = Now();
  // The caller holds mutex_. The time gone by has to be added at the old tempo before tempo_
  // changes. After one second at 120 the beat is 2; going on at 60, it is 3 a second later. With
  // the old origin kept, it would come out as 2.
  originBeat_ += (now - origin_) * tempo_ / 60e6;
  origin_ = now;
  tempo_ = LinkTempo(bpm);
}

void FakeBeatSession::RequestBeat(double beat, std::int64_t moment, double quantum) {
  std::lock_guard lock(mutex_);
  // With peers the session keeps its phase: the beat simply falls where its phase next comes.
  if (peers_ > 0 && quantum > 0) return;
  // Alone, or with a quantum of 0, the request is met exactly: the timeline is pinned to this beat
  // at this moment, and the tempo stays.
  originBeat_ = beat;
  origin_ = static_cast<double>(moment);
}

void FakeBeatSession::SetPlaying(bool playing) { PeerSetsPlaying(playing, Now()); }

void FakeBeatSession::Changed() {
  std::function<void()> changed;
  {
    std::lock_guard lock(mutex_);
    // The callback is copied under the lock and called without it, so that it may call Look or
    // SetTempo in turn without a deadlock. It is empty before the first Open and after Close.
    changed = changed_;
  }
  if (changed) changed();
}

}  // namespace headless

namespace os::beat_session_backend {

std::unique_ptr<BeatSessionBackend> Open() { return std::make_unique<headless::Backend>(); }

}  // namespace os::beat_session_backend
