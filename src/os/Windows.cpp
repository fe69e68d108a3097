/*
 * Routes window messages between threads, each of which gets a queue when it first needs one. A
 * message sent to the caller's own window is a direct call; one for another thread's window goes
 * into the owner's queue, and the sender serves its own sent messages until the reply arrives.
 * Posted messages stay queued until the owner takes them with GetMessage or PeekMessage and passes
 * them to DispatchMessage. The window table and the list of queues share one registry mutex, while
 * each queue has its own; code here releases the registry mutex before it locks a queue.
 */
#include "os/Windows.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "os/Time.h"
#include "os/Waiting.h"

namespace {

struct ThreadQueue;

struct SentMessage {
  MSG message;
  // A plain pointer, which relies on the sender staying in SendMessage until `done` is set.
  ThreadQueue* sender = nullptr;
  LRESULT result = 0;
  bool done = false;  // guarded by the sender's queue mutex
};

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<MSG> posted;
  bool quitPosted = false;
  int exitCode = 0;
  bool ended = false;  // the owning thread has gone; nothing more is served

  void Reply(SentMessage& message, LRESULT result);
};

struct WindowRecord {
  HWND parent;
  WNDPROC procedure;
  // Shared, so that the queue outlives its thread while a window still names it: a later sender
  // can lock it and find `ended` set.
  std::shared_ptr<ThreadQueue> owner;
};

std::mutex registryMutex;
// Weak, so that this list doesn't keep the queue of an ended thread alive.
std::vector<std::weak_ptr<ThreadQueue>> queues;
std::map<std::uintptr_t, WindowRecord> windows;
std::uintptr_t lastWindowHandle = 0;

void ThreadQueue::Reply(SentMessage& message, LRESULT result) {
  // Notified under the lock: once it is released the sender may return and its thread end.
  std::lock_guard lock(message.sender->mutex);
  message.result = result;
  message.done = true;
  message.sender->changed.notify_all();
}

// Answers 0 to every sender still waiting when the thread that owns the queue ends.
struct QueueOwnership {
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();

  QueueOwnership() {
    std::lock_guard lock(registryMutex);
    queues.push_back(queue);
  }
  ~QueueOwnership() {
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
      std::lock_guard lock(queue->mutex);
      // Set under the same lock that empties `sent`: a sender either queued its message before
      // this and is answered below, or sees `ended` and doesn't wait.
      queue->ended = true;
      unanswered.swap(queue->sent);
    }
    for (auto& message : unanswered) queue->Reply(*message, 0);
    std::lock_guard lock(registryMutex);
    std::erase_if(queues, [](const std::weak_ptr<ThreadQueue>& q) { return q.expired(); });
  }
};

const std::shared_ptr<ThreadQueue>& CurrentQueueShared() {
  thread_local QueueOwnership ownership;
  return ownership.queue;
}

ThreadQueue& CurrentQueue() { return *CurrentQueueShared(); }

bool FindWindow(HWND window, WindowRecord& found) {
  std::lock_guard lock(registryMutex);
  auto it = windows.find(window.value);
  if (it == windows.end()) return false;
  // The copy lets callers run the procedure without the registry mutex, and keeps both procedure
  // and queue alive if the window is destroyed meanwhile.
  found = it->second;
  return true;
}

// Looks the window up at delivery, so a message queued before its window was destroyed gives 0
// here.
LRESULT CallProcedure(const MSG& message) {
  WindowRecord record;
  if (!FindWindow(message.hwnd, record) || !record.procedure) return 0;
  return record.procedure(message.hwnd, message.message, message.wParam, message.lParam);
}

// Serves the sent messages waiting in the calling thread's queue; `lock` holds its mutex and
// is released while a message is handled.
void ServeSentMessages(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  while (!queue.sent.empty()) {
    auto message = queue.sent.front();
    queue.sent.pop_front();
    // The procedure may itself send messages or read the queue, which locks this same mutex. The
    // queue can change meanwhile, so the loop tests it afresh on each pass.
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
  // Only two zeros mean no filter. A minimum of WM_USER with a maximum of 0 matches nothing.
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

// Takes the first posted message that matches, or WM_QUIT once none is left.
bool TakePosted(ThreadQueue& queue, MSG* out, HWND window, UINT filterMin, UINT filterMax,
                bool remove) {
  auto it = std::find_if(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) {
    return Matches(m, window, filterMin, filterMax);
  });
  if (it != queue.posted.end()) {
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // WM_QUIT ignores the window and the filter, and waits only for matching messages: with a filter
  // of WM_USER alone, a posted WM_APP doesn't hold it back. Unless removed, it is found again by
  // the next call.
  if (queue.quitPosted) {
    *out = MSG{HWND{}, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0, GetTickCount()};
    if (remove) queue.quitPosted = false;
    return true;
  }
  return false;
}

}  // namespace

namespace os {

// `done` runs with the calling thread's queue mutex held, so it must not lock that queue. Serving
// before each test lets two threads that send to each other both get their answers.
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
    std::lock_guard lock(registryMutex);
    for (auto& weak : queues)
      if (auto queue = weak.lock()) all.push_back(std::move(queue));
  }
  for (auto& queue : all) {
    // Taking the mutex keeps the notification from falling between a waiter's `done` test and its
    // wait, where it would be lost.
    std::lock_guard lock(queue->mutex);
    queue->changed.notify_all();
  }
}

}  // namespace os

HWND CreateWindow(HWND parent, WNDPROC procedure) {
  // Fetched before the registry is locked, because a thread's first call creates its queue and
  // locks the registry to list it.
  auto owner = CurrentQueueShared();
  std::lock_guard lock(registryMutex);
  HWND window{++lastWindowHandle};
  windows[window.value] = WindowRecord{parent, std::move(procedure), std::move(owner)};
  return window;
}

BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  // Sent without the registry mutex, which the lookup takes. The window may be destroyed by other
  // code during this call; the erase below then finds nothing and the result is FALSE.
  SendMessage(window, WM_DESTROY, 0, 0);
  std::lock_guard lock(registryMutex);
  return windows.erase(window.value) ? TRUE : FALSE;
}

BOOL IsWindow(HWND window) {
  std::lock_guard lock(registryMutex);
  return windows.contains(window.value) ? TRUE : FALSE;
}

HWND GetParent(HWND window) {
  WindowRecord record;
  return FindWindow(window, record) ? record.parent : HWND{};
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord record;
  if (!FindWindow(window, record)) return 0;
  ThreadQueue& own = CurrentQueue();
  if (record.owner.get() == &own) {
    return record.procedure ? record.procedure(window, message, wParam, lParam) : 0;
  }
  // Shared between the owner's queue and this call, so it lasts until both have let go.
  auto sent = std::make_shared<SentMessage>();
  sent->message = MSG{window, message, wParam, lParam, GetTickCount()};
  sent->sender = &own;
  {
    std::lock_guard lock(record.owner->mutex);
    if (record.owner->ended) return 0;
    record.owner->sent.push_back(sent);
  }
  record.owner->changed.notify_all();
  // The test reads `done` under this thread's queue mutex, the one Reply holds when it sets it.
  os::WaitServingSentMessages([&sent] { return sent->done; });
  return sent->result;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> target;
  if (window) {
    WindowRecord record;
    if (!FindWindow(window, record)) return FALSE;
    target = record.owner;
  } else {
    target = CurrentQueueShared();
  }
  {
    std::lock_guard lock(target->mutex);
    if (target->ended) return FALSE;
    target->posted.push_back(MSG{window, message, wParam, lParam, GetTickCount()});
  }
  target->changed.notify_all();
  return TRUE;
}

// Needs no notification: the queue is the caller's own, so its thread isn't waiting on it now.
void PostQuitMessage(int exitCode) {
  ThreadQueue& queue = CurrentQueue();
  std::lock_guard lock(queue.mutex);
  queue.quitPosted = true;
  queue.exitCode = exitCode;
}

BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  ThreadQueue& queue = CurrentQueue();
  std::unique_lock lock(queue.mutex);
  for (;;) {
    ServeSentMessages(queue, lock);
    // The test is on the message number, so a WM_QUIT queued through PostMessage also gives FALSE.
    if (TakePosted(queue, message, window, filterMin, filterMax, true))
      return message->message == WM_QUIT ? FALSE : TRUE;
    queue.changed.wait(lock);
  }
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  ThreadQueue& queue = CurrentQueue();
  std::unique_lock lock(queue.mutex);
  ServeSentMessages(queue, lock);
  return TakePosted(queue, message, window, filterMin, filterMax, removeFlags & PM_REMOVE) ? TRUE
                                                                                          : FALSE;
}

LRESULT DispatchMessage(const MSG* message) {
  // Messages posted with a null window reach no procedure; the message loop must handle them
  // itself.
  if (!message || !message->hwnd) return 0;
  return CallProcedure(*message);
}
