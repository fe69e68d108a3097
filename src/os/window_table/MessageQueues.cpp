// SPDX-License-Identifier: GPL-3.0-or-later
// The message queues: sending across threads, posting, and the message loop's GetMessage,
// PeekMessage and DispatchMessage.
#include "os/Windows.h"

#include <algorithm>

#include "os/ScreenBackend.h"
#include "os/Clock.h"
#include "os/Time.h"
#include "os/Waiting.h"
#include "PlatformThreads.h"
#include "WindowTable.h"

namespace os::window_table {
namespace {

// Answers 0 to every sender still waiting when the thread that owns the queue ends.
struct QueueOwnership {
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();

  QueueOwnership() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.queues.push_back(queue);
  }
  ~QueueOwnership() {
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
      std::lock_guard lock(queue->mutex);
      queue->ended = true;
      unanswered.swap(queue->sent);
      queue->timers.clear();
      queue->paint.clear();
    }
    for (auto& message : unanswered) queue->Reply(*message, 0);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.queues, [](const std::weak_ptr<ThreadQueue>& q) { return q.expired(); });
  }
};

// Serves the sent messages waiting in the calling thread's queue; `lock` holds its mutex and
// is released while a message is handled.
void ServeSentMessages(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  while (!queue.sent.empty()) {
    auto message = queue.sent.front();
    queue.sent.pop_front();
    lock.unlock();
    struct ReplyOnExit {
      ThreadQueue& queue;
      SentMessage& message;
      LRESULT result = 0;
      ~ReplyOnExit() { queue.Reply(message, result); }
    } reply{queue, *message};
    reply.result = CallProcedure(message->message);
    lock.lock();
  }
}

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window && message.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

bool InFilter(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Takes the next message in the loop's order: posted messages and input, then WM_QUIT, then
// paint requests, then due timers.
bool TakeNext(ThreadQueue& queue, MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  auto it = std::find_if(queue.posted.begin(), queue.posted.end(), [&](const QueuedMessage& m) {
    return Matches(m.message, window, filterMin, filterMax);
  });
  if (it != queue.posted.end()) {
    *out = it->message;
    if (remove) {
      if (it->input) queue.keyStates = it->keys;
      queue.posted.erase(it);
    }
    return true;
  }
  if (queue.quitPosted) {
    *out = MSG{HWND{}, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0, GetTickCount()};
    if (remove) queue.quitPosted = false;
    return true;
  }
  if (InFilter(WM_PAINT, filterMin, filterMax) && TakePaint(queue, out, window)) return true;
  if (InFilter(WM_TIMER, filterMin, filterMax) && TakeTimer(queue, out, window, remove)) return true;
  return false;
}

bool HasWork(const ThreadQueue& queue) {
  return !queue.sent.empty() || !queue.posted.empty() || queue.quitPosted || !queue.paint.empty();
}

// The screen's thread waits in the backend, which meanwhile turns the window system's input
// into messages. Anyone who adds to the queue from now on also wakes the backend; whatever
// was added before is seen here first.
void WaitOnScreen(ThreadQueue& queue, std::unique_lock<std::mutex>& lock, std::optional<DWORD> timeoutMs) {
  queue.inScreenWait = true;
  if (HasWork(queue)) {
    queue.inScreenWait = false;
    return;
  }
  lock.unlock();
  os::screen_backend::WaitForInput(timeoutMs);
  lock.lock();
  queue.inScreenWait = false;
}

}  // namespace

// Given back as the thread ends (os::platform::RunAtThreadExit says why not by a thread_local
// object's destructor).
const std::shared_ptr<ThreadQueue>& CurrentQueueShared() {
  thread_local QueueOwnership* ownership = nullptr;
  if (!ownership) {
    ownership = new QueueOwnership;
    os::platform::RunAtThreadExit([](void* owned) { delete static_cast<QueueOwnership*>(owned); }, ownership);
  }
  return ownership->queue;
}

void ThreadQueue::Reply(SentMessage& message, LRESULT result) {
  // The sender may return as soon as the lock is let go; its queue lives on in `sender`.
  const std::shared_ptr<ThreadQueue> sender = message.sender;
  {
    std::lock_guard lock(sender->mutex);
    message.result = result;
    message.done = true;
  }
  WakeQueue(*sender);
}

void WakeQueue(ThreadQueue& queue) {
  queue.changed.notify_all();
  if (queue.inScreenWait.load()) os::screen_backend::Wake();
}

void Notify(ThreadQueue& queue) {
  std::lock_guard lock(queue.mutex);
  WakeQueue(queue);
}

LRESULT CallProcedure(const MSG& message) {
  WindowRecord record;
  if (!FindWindow(message.hwnd, record) || !record.procedure) return 0;
  return record.procedure(message.hwnd, message.message, message.wParam, message.lParam);
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const KeyStates& keys) {
  auto target = OwnerOf(window);
  if (!target) return;
  {
    std::lock_guard lock(target->mutex);
    if (target->ended) return;
    target->posted.push_back(QueuedMessage{MSG{window, message, wParam, lParam, GetTickCount()}, true, keys});
  }
  WakeQueue(*target);
}

}  // namespace os::window_table

using namespace os::window_table;

namespace os {

void WaitServingSentMessages(const std::function<bool()>& done) {
  ThreadQueue& queue = CurrentQueue();
  std::unique_lock lock(queue.mutex);
  for (;;) {
    ServeSentMessages(queue, lock);
    if (done()) return;
    queue.changed.wait(lock);
  }
}

void WakeWaitingThreads() {
  std::vector<std::shared_ptr<ThreadQueue>> all;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto& weak : registry.queues)
      if (auto queue = weak.lock()) all.push_back(std::move(queue));
  }
  for (auto& queue : all) Notify(*queue);
}

}  // namespace os

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord record;
  if (!FindWindow(window, record)) return 0;
  ThreadQueue& own = CurrentQueue();
  if (record.owner.get() == &own) {
    return record.procedure ? record.procedure(window, message, wParam, lParam) : 0;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->message = MSG{window, message, wParam, lParam, GetTickCount()};
  sent->sender = CurrentQueueShared();
  {
    std::lock_guard lock(record.owner->mutex);
    if (record.owner->ended) return 0;
    record.owner->sent.push_back(sent);
  }
  WakeQueue(*record.owner);
  os::WaitServingSentMessages([&sent] { return sent->done; });
  return sent->result;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> target = window ? OwnerOf(window) : CurrentQueueShared();
  if (!target) return FALSE;
  {
    std::lock_guard lock(target->mutex);
    if (target->ended) return FALSE;
    target->posted.push_back(QueuedMessage{MSG{window, message, wParam, lParam, GetTickCount()}, false, {}});
  }
  WakeQueue(*target);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  ThreadQueue& queue = CurrentQueue();
  std::lock_guard lock(queue.mutex);
  queue.quitPosted = true;
  queue.exitCode = exitCode;
}

SHORT GetKeyState(int virtualKey) {
  ThreadQueue& queue = CurrentQueue();
  std::lock_guard lock(queue.mutex);
  return queue.keyStates[static_cast<std::size_t>(virtualKey & 0xFF)] ? static_cast<SHORT>(-0x8000) : SHORT{0};
}

BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  ThreadQueue& queue = CurrentQueue();
  std::unique_lock lock(queue.mutex);
  bool presented = false;
  for (;;) {
    ServeSentMessages(queue, lock);
    if (TakeNext(queue, message, window, filterMin, filterMax, true))
      return message->message == WM_QUIT ? FALSE : TRUE;
    if (!presented) {
      // The batch is done: show what it drew before waiting for more.
      lock.unlock();
      PresentChangedWindows(queue);
      lock.lock();
      presented = true;
      continue;
    }
    std::optional<DWORD> wait;
    if (auto due = NextTimerDueLocked(queue)) {
      const std::uint64_t now = os::CurrentClock().NowMs();
      wait = static_cast<DWORD>(std::min<std::uint64_t>(*due > now ? *due - now : 0, 0xFFFFFFF));
    }
    if (queue.waitsOnScreen) {
      WaitOnScreen(queue, lock, wait);
    } else if (wait) {
      os::CurrentClock().WaitFor(*wait, lock, queue.changed, [&queue] { return HasWork(queue); });
    } else {
      queue.changed.wait(lock);
    }
    presented = false;
  }
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  ThreadQueue& queue = CurrentQueue();
  std::unique_lock lock(queue.mutex);
  ServeSentMessages(queue, lock);
  if (TakeNext(queue, message, window, filterMin, filterMax, removeFlags & PM_REMOVE)) return TRUE;
  if (queue.waitsOnScreen) {
    // Take in what the window system has for the thread, without waiting.
    WaitOnScreen(queue, lock, 0);
    ServeSentMessages(queue, lock);
    if (TakeNext(queue, message, window, filterMin, filterMax, removeFlags & PM_REMOVE)) return TRUE;
  }
  lock.unlock();
  PresentChangedWindows(queue);
  return FALSE;
}

LRESULT DispatchMessage(const MSG* message) {
  if (!message || !message->hwnd) return 0;
  if (message->message == WM_TIMER && message->lParam != 0) {
    // A timer with a callback: call the callback it has now; a timer killed since the
    // message was taken is not called at all.
    TIMERPROC callback;
    if (auto owner = OwnerOf(message->hwnd)) {
      std::lock_guard lock(owner->mutex);
      for (const Timer& timer : owner->timers)
        if (timer.window == message->hwnd && timer.id == message->wParam) callback = timer.callback;
    }
    if (callback) callback(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  if (message->message != WM_PAINT) return CallProcedure(*message);
  // Painted, whether or not the handler began and ended its paint, or left by an exception.
  struct PaintOver {
    HWND window;
    ~PaintOver() {
      os::window_table::EndPaintClip(window);
      ValidateRect(window, nullptr);
    }
  } over{message->hwnd};
  return CallProcedure(*message);
}
