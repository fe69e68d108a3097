// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "OptionalSettings.h"
#include "SessionGrid.h"
#include "SessionTimelineCheck.h"
#include "os/BeatSession.h"
#include "os/Identity.h"
#include "os/Time.h"

namespace {

std::string PeersText(std::size_t peers) {
  return std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

// The tempo box's number for a session's tempo: the clicks' tempo, whole, within the box's range.
int BoxTempo(double sessionTempo, int lowest, int highest) {
  return std::clamp(static_cast<int>(std::lround(ClickTempo(sessionTempo))), lowest, highest);
}

}  // namespace

TLinkSession::TLinkSession(TLinkHost& Host) : FHost(Host), FTitle(Host.Title()) {}

void TLinkSession::ReadSettings(const TIniFile& Ini) {
  FEnabledSetting = ReadOptionalFlag(Ini, "LINK", "Enabled");
  FStartStopSyncSetting = ReadOptionalFlag(Ini, "LINK", "StartStopSync");
  FStartStopSync = FStartStopSyncSetting.value_or(false);
}

void TLinkSession::WriteSettings(TIniFile& Ini) const {
  WriteOptionalFlag(Ini, "LINK", "Enabled", FEnabledSetting ? std::optional<bool>(FEnabled) : std::nullopt);
  WriteOptionalFlag(Ini, "LINK", "StartStopSync", FStartStopSyncSetting);
}

void TLinkSession::Start() {
  if (FStarted) return;
  FStarted = true;
  if (FEnabledSetting.value_or(false)) TurnOn();
}

void TLinkSession::Toggle() {
  if (FEnabled) {
    TurnOff();
  } else {
    TurnOn();
  }
  FEnabledSetting = FEnabled;
}

void TLinkSession::TurnOn() {
  os::OpenBeatSession();
  os::EnableBeatSessionStartStopSync(FStartStopSync);
  // Alone until a peer is found, the session goes on with this tempo and these beats: the last
  // beat heard where it was heard, in its place in the bar (or, before the first, a bar that
  // begins now). Peers found later bring their own tempo and phase.
  const int tempo = FHost.ShownTempo();
  const double quantum = FHost.ShownBeats();
  const double latency = static_cast<double>(FHost.OutputLatency());
  const TLastBeat last = FHost.LastBeat();
  os::SetBeatSessionTempo(tempo);
  if (last.due == 0) {
    os::RequestBeatSessionBeat(0, static_cast<double>(GetTickCount64()) * 1000.0 + latency, quantum);
  } else {
    os::RequestBeatSessionBeat(last.indexInBar, static_cast<double>(last.due) + latency, quantum);
  }
  if (FStartStopSync) os::SetBeatSessionPlaying(!FHost.Paused());
  os::NotifyBeatSessionChanges(FHost.SessionChangesWindow(), WM_BEATSESSION);
  os::EnableBeatSession(true);
  FHost.FollowSession(true);
  FEnabled = true;
  FPeers = os::BeatSessionPeers();
  ShowPeers(FPeers);
}

void TLinkSession::TurnOff() {
  FHost.FollowSession(false);
  os::EnableBeatSession(false);
  FEnabled = false;
  FHost.ShowTitle(FTitle);
}

std::optional<os::BeatTimeline> TLinkSession::LookAtSession() const {
  // Its tempo and transport are the same whatever quantum it is looked at with.
  return os::LookAtBeatSession(FHost.ShownBeats());
}

void TLinkSession::TempoChosen(int Tempo) {
  if (!FEnabled || FFollowing) return;
  // A session faster than the clicks go keeps its multiple: the clicks' tempo is what was chosen.
  const std::optional<os::BeatTimeline> session = LookAtSession();
  os::SetBeatSessionTempo(session ? SessionTempoFor(Tempo, session->tempo) : Tempo);
}

void TLinkSession::PauseToggled(bool Paused) {
  if (!FEnabled || !FStartStopSync || FFollowing) return;
  os::SetBeatSessionPlaying(!Paused);
}

void TLinkSession::SessionChanged() {
  if (!FEnabled) return;
  const std::size_t peers = os::BeatSessionPeers();
  if (peers != FPeers) {
    FPeers = peers;
    ShowPeers(peers);
    std::fprintf(stderr, "%s: %s in the Link session\n", os::ApplicationName().c_str(), PeersText(peers).c_str());
  }
  ReportTimelineFollowed();
  std::optional<os::BeatTimeline> session = LookAtSession();
  // A timeline that the beat does not follow gives the box no tempo and PAUSE no transport.
  if (!session || !TimelineUsable(*session) || FHost.TimelineChanges() % 2 != 0) return;
  const int shown = BoxTempo(session->tempo, FHost.LowestTempo(), FHost.HighestTempo());
  FFollowing = true;
  if (shown != FHost.ShownTempo()) FHost.ShowTempo(shown);
  // A peer started or stopped the session's transport: the beat goes on or pauses with it.
  if (FStartStopSync && TransportUsable(*session) && session->playing == FHost.Paused()) FHost.TogglePause();
  FFollowing = false;
}

void TLinkSession::ReportTimelineFollowed() {
  const DWORD changes = FHost.TimelineChanges();
  const auto say = [](const char* what) {
    std::fprintf(stderr, "%s: the Link session's timeline is %s\n", os::ApplicationName().c_str(), what);
  };
  // One line for the end of the time said last, and a pair at most for any since.
  DWORD said = FTimelineChangesSaid;
  if (said % 2 != 0 && changes != said) {
    say("usable again; the beat follows it");
    ++said;
  }
  if (changes > said) {
    say("not usable; the beat goes on by itself");
    if (changes % 2 == 0) say("usable again; the beat follows it");
  }
  FTimelineChangesSaid = changes;
}

void TLinkSession::ShowPeers(std::size_t Peers) {
  FHost.ShowTitle(FTitle + " \u2014 Link, " + PeersText(Peers));
}

void TLinkSession::Close() { os::CloseBeatSession(); }
