// SPDX-License-Identifier: GPL-3.0-or-later
// A beat session for tests, on the tick clock (the virtual one in tests), with peers that a
// test plays: they come and go, change the tempo, move the session's phase, start and stop
// the transport. The session's beat zero begins a bar for every quantum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace headless {

class FakeBeatSession {
 public:
  // The session the program opens (each open starts it afresh, alone, at tempo 120, disabled).
  static FakeBeatSession& Instance();

  // What the program did.
  bool Enabled() const;
  bool StartStopSync() const;
  bool Playing() const;
  double Tempo() const;
  // The session's beat at a moment (microseconds on the tick clock).
  double BeatAt(double moment) const;
  int Opens() const;

  // What the peers do. Each change is told to the program as Link tells it, at once.
  void SetPeers(std::size_t peers);
  void PeerSetsTempo(double bpm);
  // The session's timeline moves by `beats` (a peer's session joined, say).
  void Shift(double beats);
  // The session's beat is `beat` now and goes on from it: whatever a peer announced, not a
  // number or beyond any bar included.
  void PeerSetsBeat(double beat);
  void PeerSetsPlaying(bool playing);
  // The transport as a peer announced it: started or stopped at `moment` (µs on the tick clock),
  // however far away.
  void PeerSetsPlaying(bool playing, double moment);

  // Called by the backend.
  void Open(std::function<void()> changed);
  void Close();
  void Enable(bool enable);
  void EnableStartStopSync(bool enable);
  std::size_t Peers() const;
  void Look(double& tempo, std::int64_t& moment, double& beat, bool& playing, double& playingMoment) const;
  void SetTempo(double bpm);
  void RequestBeat(double beat, std::int64_t moment, double quantum);
  void SetPlaying(bool playing);

 private:
  void SetTempoLocked(double bpm);
  void Changed();

  mutable std::mutex mutex_;
  std::function<void()> changed_;
  bool enabled_ = false;
  bool startStopSync_ = false;
  bool playing_ = false;
  double playingMoment_ = 0;
  std::size_t peers_ = 0;
  double tempo_ = 120;
  double origin_ = 0;  // a moment in microseconds, and the session's beat at it
  double originBeat_ = 0;
  int opens_ = 0;
};

}  // namespace headless
