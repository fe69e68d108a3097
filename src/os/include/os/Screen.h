// Starting the window system for the program, the requests to end that reach its windows, and
// the message boxes that a screen for tests answers itself.
#pragma once

#include <optional>
#include <string>

namespace os {

// Connects to the display. Call it on the thread that makes the windows and runs their message
// loop, before any window is made: from then on that thread's message loop waits in the
// screen backend and takes the window system's input. Returns an empty text on success,
// otherwise one line that says what is wrong and what to do ("no display found ...").
std::string StartScreen();

// From now on SIGINT and SIGTERM post WM_CLOSE to each top-level window of the calling
// thread (the thread that started the screen, when one did), taken on a thread of their own.
// Call it before starting any other thread: the signals are blocked in the calling thread and
// in every thread it starts afterwards, so that only the waiting thread takes them. Later
// calls do nothing.
void ForwardTerminationSignals();

// The answer of a screen that answers message boxes itself (the headless one, for tests);
// nullopt: the application shows the box in a window of its own.
std::optional<int> AutomaticMessageBoxAnswer(const std::string& text, const std::string& caption);

}  // namespace os
