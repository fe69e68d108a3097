// SPDX-License-Identifier: GPL-3.0-or-later
// What the beat shared on the network (TLinkSession) needs of the window it runs in: the tempo
// and beats shown, the output's latency, the beat thread's last beat and whether it follows the
// session, the pause, the window's title, and the window that the session's changes go to.
#pragma once

#include <string>

#include "SessionGrid.h"
#include "os/Types.h"

class TLinkHost {
 public:
  // The tempo box's number and its range. A tempo shown is set in the box as its arrows set
  // one, and so reaches the beat.
  virtual int ShownTempo() const = 0;
  virtual int LowestTempo() const = 0;
  virtual int HighestTempo() const = 0;
  virtual void ShowTempo(int Tempo) = 0;
  virtual int ShownBeats() const = 0;

  // How long after its moment a note sent now is heard, in microseconds.
  virtual ULONGLONG OutputLatency() const = 0;
  // The beat thread: the last beat it sounded, whether it follows the session's timeline, and
  // how often it stopped or started again following it (odd while it does not).
  virtual TLastBeat LastBeat() const = 0;
  virtual void FollowSession(bool Linked) = 0;
  virtual DWORD TimelineChanges() const = 0;

  virtual bool Paused() const = 0;
  virtual void TogglePause() = 0;

  virtual std::string Title() const = 0;
  virtual void ShowTitle(const std::string& Title) = 0;
  // Where the session's changes are posted, as WM_BEATSESSION.
  virtual HWND SessionChangesWindow() = 0;

 protected:
  ~TLinkHost() = default;
};
