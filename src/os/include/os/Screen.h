// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the window system for the program, and the requests to end that reach its windows.
#pragma once

#include <string>

namespace os {

// Connects to the display. Call it on the thread that makes the windows and runs their message
// loop, before any window is made: from then on that thread's message loop waits in the
// screen backend and takes the window system's input. Returns an empty text on success,
// otherwise one line that says what is wrong and what to do ("no display found ...").
std::string StartScreen();

// From now on SIGINT, SIGTERM and SIGHUP are requests to end (see TerminationRequested), taken
// on a thread of their own: WM_CLOSE is posted to each top-level window of the calling thread
// (the thread that started the screen, when one did), or to the first one it makes when it has
// none yet. A second request, while the program is ending, ends the process at once with the
// status 128 + the signal's number. SIGPIPE is ignored: a line written into a pipe that nobody
// reads is lost, and the program goes on. Call it before starting any other thread: the
// signals are blocked in the calling thread and in every thread it starts afterwards, so that
// only the waiting thread takes them. Later calls do nothing.
void ForwardTerminationSignals();

// The user or the system has asked the program to end (a termination signal, the display gone
// away): from then on nothing waits for the user's answer, and a message box that is up is
// closed as if answered.
bool TerminationRequested();
// The status an orderly end of the program should give: 0, or 1 once the display has gone away.
int TerminationExitStatus();

}  // namespace os
