// SPDX-License-Identifier: GPL-3.0-or-later
// The beat shared with other programs on the network (Ableton Link), as the main window runs
// it: turned on by the settings file's [LINK] Enabled or the L key and off again by the key;
// while on, the window's title with the number of peers, the session's tempo in the tempo box
// and a tempo chosen in the box in the session, and, with [LINK] StartStopSync, PAUSE and the
// session's transport each following the other. The beat thread follows the session's
// timeline itself (TSessionGrid).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "LinkHost.h"
#include "os/BeatSession.h"
#include "vcl/IniFiles.h"

// Posted from the shared session's own thread when its peers, tempo or transport change, and by
// the beat thread when it stops or starts again following the session's timeline.
inline constexpr UINT WM_BEATSESSION = WM_APP + 2;

class TLinkSession {
 public:
  explicit TLinkSession(TLinkHost& Host);

  // "LINK"/"Enabled" and "StartStopSync", each written back only once the file had it or, for
  // Enabled, the L key has set it.
  void ReadSettings(const TIniFile& Ini);
  void WriteSettings(TIniFile& Ini) const;

  // Once the window is there and the beat runs: on, if the settings say so.
  void Start();
  // The L key.
  void Toggle();
  bool Enabled() const { return FEnabled; }

  // The user chose a tempo in the box (typed, the arrows, taps): the session takes it.
  void TempoChosen(int Tempo);
  // The user paused (true) or resumed the beat: with start/stop sync, so does the session.
  void PauseToggled(bool Paused);
  // The session's peers, tempo or transport changed (WM_BEATSESSION).
  void SessionChanged();

  // At the end, once the beat thread is gone: leaves the session at once.
  void Close();

 private:
  void TurnOn();
  void TurnOff();
  std::optional<os::BeatTimeline> LookAtSession() const;
  void ShowPeers(std::size_t Peers);
  // A line on stderr when the beat thread stops or starts again following the session's timeline.
  void ReportTimelineFollowed();

  TLinkHost& FHost;
  const std::string FTitle;  // the window's own, without the session
  bool FStarted = false;
  bool FEnabled = false;
  bool FStartStopSync = false;
  std::optional<bool> FEnabledSetting;
  std::optional<bool> FStartStopSyncSetting;
  std::size_t FPeers = 0;
  DWORD FTimelineChangesSaid = 0;  // the beat thread's TimelineChanges, as the last line said
  // The box or PAUSE is following the session: what they report does not go back to it.
  bool FFollowing = false;
};
