// SPDX-License-Identifier: GPL-3.0-or-later
// What os asks of the backend that shares the beat with other programs on the network (Ableton
// Link): a session's timeline of tempo, beats and bars, which every peer follows, and its
// transport's start and stop. Moments are microseconds on the tick clock (os/Clock.h:
// CurrentClock().NowUs()); a backend whose library keeps a clock of its own converts at this seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace os {

// One look at the session, for one quantum (the length of a bar, in beats).
struct BeatSessionLook {
  double tempo = 0;         // beats a minute, fractions included
  std::int64_t moment = 0;  // the moment of the look, and the session's beat at it; other
  double beat = 0;          // moments follow at `tempo`. Its phase in the quantum is what every
                            // peer shares; not a number when it cannot be computed.
  bool playing = false;     // the transport, as start/stop sync has it,
  double playingMoment = 0; // and when it last started or stopped
};

class BeatSessionBackend {
 public:
  virtual ~BeatSessionBackend() = default;

  // Joins the network (true), or leaves it and goes on alone. A session starts disabled.
  virtual void Enable(bool enable) = 0;
  // Whether the transport's start and stop are shared with the peers that share theirs.
  virtual void EnableStartStopSync(bool enable) = 0;
  virtual std::size_t Peers() const = 0;

  // The beat thread's look: never waits. Only one thread may call it.
  virtual BeatSessionLook LookFromBeatThread(double quantum) = 0;
  // Any other thread's look and changes; each may wait a moment for the session's lock.
  virtual BeatSessionLook Look(double quantum) = 0;
  // The tempo from now on.
  virtual void SetTempo(double bpm) = 0;
  // Asks that `beat` fall at `moment`: so it does when no peer is there; with peers the session
  // keeps its phase, and the beat falls at the next moment that has the beat's phase.
  virtual void RequestBeat(double beat, std::int64_t moment, double quantum) = 0;
  // Starts or stops the transport now.
  virtual void SetPlaying(bool playing) = 0;

  // `changed` is called, on a thread of the backend's own, whenever the number of peers, the
  // tempo or the transport changes (also through this program's own changes).
  virtual void OnChange(std::function<void()> changed) = 0;
};

namespace beat_session_backend {

// Provided by the Link backend (the headless one in tests): a session of its own, disabled.
std::unique_ptr<BeatSessionBackend> Open();

}  // namespace beat_session_backend
}  // namespace os
