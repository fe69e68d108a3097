// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the window table: the table of windows, the per-thread queues and what the files of
// the window table share (windows, message queues, painting, timers, input, the screen's start
// and end). Not for use outside src/os/window_table.
//
// Two kinds of lock: the registry mutex guards the window table, the focus, the capture and
// the input state; each queue's mutex guards that queue. No code holds both at once.
#pragma once

#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/Surface.h"
#include "os/Windows.h"

namespace os::window_table {

struct ThreadQueue;

struct SentMessage {
  MSG message;
  // Shared, so that the answer can be signalled after the lock is let go.
  std::shared_ptr<ThreadQueue> sender;
  LRESULT result = 0;
  bool done = false;  // guarded by the sender's queue mutex
};

struct PaintRequest {
  RECT rect;
  bool erase = false;
  // Parents are painted before their children, older siblings before younger ones.
  int depth = 0;
  std::uint64_t order = 0;
};

struct Timer {
  HWND window;
  UINT_PTR id = 0;
  UINT elapse = 0;
  std::uint64_t dueMs = 0;
  TIMERPROC callback;
};

// Which keys and mouse buttons are down, by virtual-key code.
using KeyStates = std::bitset<256>;

struct QueuedMessage {
  MSG message;
  // Input carries the key states of the moment it happened; the thread takes them over when
  // it takes the message, so that GetKeyState tells how things stood for that message.
  bool input = false;
  KeyStates keys;
};

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<QueuedMessage> posted;
  KeyStates keyStates;  // as of the last input message taken
  std::map<std::uintptr_t, PaintRequest> paint;  // by window handle
  std::vector<Timer> timers;
  bool quitPosted = false;
  int exitCode = 0;
  bool ended = false;  // the owning thread has gone; nothing more is served
  // The thread started the screen backend: its loop waits in the backend, which also turns
  // the window system's input into messages, rather than on `changed` alone.
  bool waitsOnScreen = false;
  // It is waiting there now; whoever adds to the queue must wake the backend too.
  std::atomic<bool> inScreenWait{false};

  void Reply(SentMessage& message, LRESULT result);
};

struct WindowRecord {
  HWND parent;
  WNDPROC procedure;
  std::shared_ptr<ThreadQueue> owner;
  RECT bounds;  // in the parent's client coordinates; in screen coordinates for a top-level
  bool visible = false;
  bool enabled = true;
  int depth = 0;
  std::uint64_t order = 0;
  std::shared_ptr<Framebuffer> framebuffer;  // top-level windows only
  bool placeChanged = true;                  // moved, resized, shown or hidden since presented
  std::string text;                          // the title of a top-level window
  bool textChanged = false;                  // since presented
  bool raiseRequested = false;               // brought to the top since presented
  // Between BeginPaint and the end of the paint: the part being painted, in client
  // coordinates, beyond which drawing into the window changes nothing.
  std::optional<RECT> paintClip;
};

struct Registry {
  std::mutex mutex;
  std::map<std::uintptr_t, WindowRecord> windows;
  std::uintptr_t lastHandle = 0;
  std::uint64_t lastOrder = 0;
  std::vector<std::weak_ptr<ThreadQueue>> queues;
  // The thread that runs the main windows: it started the screen or asked for the
  // termination signals. A request to quit goes to its top-level windows.
  std::weak_ptr<ThreadQueue> mainWindowThread;
  // A request to quit came while that thread had no top-level window: the first one it makes
  // is asked to close.
  bool quitPendingForFirstWindow = false;
  HWND focus;
  HWND capture;
  KeyStates keysNow;  // as the backend last reported them
  // The key data of the last key-down while its key is held, for the characters it types.
  LPARAM typingKeyData = 1;
};

Registry& TheRegistry();

const std::shared_ptr<ThreadQueue>& CurrentQueueShared();
inline ThreadQueue& CurrentQueue() { return *CurrentQueueShared(); }

// With the registry mutex held.
WindowRecord* FindLocked(HWND window);
bool IsVisibleLocked(HWND window);
bool IsEnabledLocked(HWND window);
bool IsSelfOrAncestorLocked(HWND ancestor, HWND window);
// The window's client origin in screen coordinates.
POINT ScreenOriginLocked(HWND window);

// A copy of the window's record; false for no such window.
bool FindWindow(HWND window, WindowRecord& found);
std::shared_ptr<ThreadQueue> OwnerOf(HWND window);

// Calls the window procedure of the message's window; 0 for no such window.
LRESULT CallProcedure(const MSG& message);

// Wakes the thread that owns the queue after something was added to it, also when it waits
// in the screen backend. With or without the queue's mutex held.
void WakeQueue(ThreadQueue& queue);
// The same, taking the queue's mutex first.
void Notify(ThreadQueue& queue);

// With the queue's mutex held: the next paint request or due timer, as a message.
bool TakePaint(ThreadQueue& queue, MSG* out, HWND window);
// The window's paint is over: drawing into it is no longer kept within the painted part.
void EndPaintClip(HWND window);
bool TakeTimer(ThreadQueue& queue, MSG* out, HWND window, bool remove);
std::optional<std::uint64_t> NextTimerDueLocked(ThreadQueue& queue);

// Drops everything the queue keeps for the window: paint requests, timers.
void ForgetWindowInQueue(ThreadQueue& queue, HWND window);

// Hands the framebuffers of the calling thread's top-level windows that changed to the
// screen backend. Called with no lock held.
void PresentChangedWindows(ThreadQueue& queue);

// Posts an input message to the window's queue with the key states of its moment.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const KeyStates& keys);

}  // namespace os::window_table
