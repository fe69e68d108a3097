// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/BeatSession.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "os/BeatSessionBackend.h"
#include "os/Windows.h"

namespace os {
namespace {

// Made by the main thread on the first open and kept until the end, so that the beat thread's
// look never meets a session that is going away.
std::unique_ptr<BeatSessionBackend> owned;
// The beat thread's own view of `owned`, which it never touches itself. The release store and
// acquire load ensure that whoever sees the pointer also sees the backend with its change callback
// set.
std::atomic<BeatSessionBackend*> session{nullptr};
std::atomic<bool> enabled{false};

// Guards window and message as a pair, so a change is never posted to one window with another's
// message.
std::mutex notifyMutex;
HWND notifyWindow{};
UINT notifyMessage = 0;

void PostChange() {
  // Held across the post, so that once NotifyBeatSessionChanges has returned, no post to the
  // former window can follow.
  std::lock_guard lock(notifyMutex);
  if (notifyWindow) PostMessage(notifyWindow, notifyMessage, 0, 0);
}

BeatTimeline TimelineOf(const BeatSessionLook& look, double quantum) {
  return BeatTimeline{look.tempo, quantum, static_cast<double>(look.moment), look.beat, look.playing,
                      look.playingMoment};
}

}  // namespace

void OpenBeatSession() {
  if (owned) return;
  owned = beat_session_backend::Open();
  owned->OnChange(&PostChange);
  session.store(owned.get(), std::memory_order_release);
}

void EnableBeatSession(bool enable) {
  if (enable) OpenBeatSession();
  // Disabling a session that was never opened does nothing.
  if (!owned) return;
  owned->Enable(enable);
  enabled.store(enable, std::memory_order_relaxed);
}

bool BeatSessionEnabled() { return enabled.load(std::memory_order_relaxed); }

void EnableBeatSessionStartStopSync(bool enable) {
  if (owned) owned->EnableStartStopSync(enable);
}

std::size_t BeatSessionPeers() { return owned ? owned->Peers() : 0; }

// For the beat thread: it reads only the two atomics and takes no lock of this file.
std::optional<BeatTimeline> BeatSessionTimeline(double quantum) {
  BeatSessionBackend* const current = session.load(std::memory_order_acquire);
  if (!current || !enabled.load(std::memory_order_relaxed)) return std::nullopt;
  return TimelineOf(current->LookFromBeatThread(quantum), quantum);
}

// Unlike BeatSessionTimeline, this also answers while the session is open but disabled.
std::optional<BeatTimeline> LookAtBeatSession(double quantum) {
  if (!owned) return std::nullopt;
  return TimelineOf(owned->Look(quantum), quantum);
}

void SetBeatSessionTempo(double bpm) {
  if (owned) owned->SetTempo(bpm);
}

void RequestBeatSessionBeat(double beat, double moment, double quantum) {
  // The cast drops the fraction: 1500.9 becomes 1500.
  if (owned) owned->RequestBeat(beat, static_cast<std::int64_t>(moment), quantum);
}

void SetBeatSessionPlaying(bool playing) {
  if (owned) owned->SetPlaying(playing);
}

void NotifyBeatSessionChanges(HWND window, UINT message) {
  std::lock_guard lock(notifyMutex);
  notifyWindow = window;
  notifyMessage = message;
}

void CloseBeatSession() {
  NotifyBeatSessionChanges(HWND{}, 0);
  enabled.store(false, std::memory_order_relaxed);
  // Withdrawn before the backend is destroyed. Nothing here waits for a look in progress, so the
  // beat thread must have taken its last one before this call.
  session.store(nullptr, std::memory_order_release);
  owned.reset();
}

}  // namespace os
