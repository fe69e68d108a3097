// SPDX-License-Identifier: GPL-3.0-or-later
// The window table: creating and destroying windows, their rectangles, visible and enabled
// states, keyboard focus, mouse capture, and the surfaces they draw on.
#include <algorithm>

#include "os/ScreenBackend.h"
#include "os/Windows.h"
#include "WindowTable.h"

namespace os::window_table {

// Keeps the windows as records in one registry shared by the threads and guarded by its mutex.
// Helpers whose names end in Locked expect the caller to hold that mutex. State changes under the
// lock, and messages go out after it is released, so a window procedure can call back into these
// functions. A child window has no pixels of its own: GetWindowSurface leads it to its top-level
// window's framebuffer and marks that as changed. PresentChangedWindows later collects the marks
// and hands the windows to the screen backend.
Registry& TheRegistry() {
  // Never destroyed: threads may still post while the program ends.
  static Registry* registry = new Registry;
  return *registry;
}

// The pointer aims into the table, so use it only while the lock is held: another thread's
// DestroyWindow can erase the record.
WindowRecord* FindLocked(HWND window) {
  auto& windows = TheRegistry().windows;
  auto it = windows.find(window.value);
  return it == windows.end() ? nullptr : &it->second;
}

// Walks up to the top-level window, and one hidden link is enough for false. A visible button in a
// hidden panel counts as hidden, though its own flag stays set.
bool IsVisibleLocked(HWND window) {
  for (WindowRecord* record = FindLocked(window); record; record = FindLocked(record->parent)) {
    if (!record->visible) return false;
    if (!record->parent) return true;
  }
  // Reached when the window or one of its ancestors has no record.
  return false;
}

bool IsEnabledLocked(HWND window) {
  for (WindowRecord* record = FindLocked(window); record; record = FindLocked(record->parent)) {
    if (!record->enabled) return false;
    if (!record->parent) return true;
  }
  return false;
}

// A window counts as its own ancestor here. An empty handle on either side gives false, so an
// unset focus or capture matches no window.
bool IsSelfOrAncestorLocked(HWND ancestor, HWND window) {
  if (!ancestor) return false;
  for (HWND at = window; at;) {
    if (at == ancestor) return true;
    WindowRecord* record = FindLocked(at);
    if (!record) return false;
    at = record->parent;
  }
  return false;
}

// Bounds are relative to the parent, so adding them up the chain gives the screen position: a
// child at (10, 20) in a top-level window at (100, 50) starts at (110, 70).
POINT ScreenOriginLocked(HWND window) {
  POINT origin;
  for (WindowRecord* record = FindLocked(window); record; record = FindLocked(record->parent)) {
    origin.x += record->bounds.left;
    origin.y += record->bounds.top;
  }
  return origin;
}

// Hands out a copy, which the caller can read after the lock is released. On false, `found` is
// left as it was.
bool FindWindow(HWND window, WindowRecord& found) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  WindowRecord* record = FindLocked(window);
  if (!record) return false;
  found = *record;
  return true;
}

// The shared pointer keeps the queue alive for the caller even if the window is destroyed right
// after the lock is released.
std::shared_ptr<ThreadQueue> OwnerOf(HWND window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  WindowRecord* record = FindLocked(window);
  return record ? record->owner : nullptr;
}

// Works in two passes: the first copies what changed under the lock, the second calls the backend
// without it. The marks are cleared while copying, so a change made during the second pass is
// picked up by the next call.
void PresentChangedWindows(ThreadQueue& queue) {
  struct Change {
    HWND window;
    RECT bounds;
    bool visible;
    std::shared_ptr<Framebuffer> framebuffer;
    std::optional<std::string> title;
    bool raise;
  };
  std::vector<Change> changes;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto& [handle, record] : registry.windows) {
      // Child windows have no framebuffer, so this test must come before the next one, which
      // dereferences it.
      if (record.parent || record.owner.get() != &queue) continue;
      if (!record.placeChanged && !record.framebuffer->changed && !record.textChanged && !record.raiseRequested)
        continue;
      Change change{HWND{handle}, record.bounds, record.visible, record.framebuffer, std::nullopt, record.raiseRequested};
      if (record.textChanged) change.title = record.text;
      record.placeChanged = false;
      record.framebuffer->changed = false;
      record.textChanged = false;
      record.raiseRequested = false;
      changes.push_back(std::move(change));
    }
  }
  for (const Change& change : changes) {
    if (change.title) os::screen_backend::SetTitle(change.window, *change.title);
    os::screen_backend::Present(change.window, change.bounds, change.visible, *change.framebuffer);
    if (change.raise) os::screen_backend::Raise(change.window);
  }
}

}  // namespace os::window_table

using namespace os::window_table;

namespace {

// Neither size may be negative; callers clamp first. The cast makes the product a size_t: 50000 by
// 50000 is 2,500,000,000, too much for a 32-bit int.
std::shared_ptr<os::Framebuffer> MakeFramebuffer(int width, int height) {
  auto framebuffer = std::make_shared<os::Framebuffer>();
  framebuffer->width = width;
  framebuffer->height = height;
  framebuffer->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return framebuffer;
}

// Returns a snapshot in creation order, so DestroyWindow can erase records while it goes through
// the list.
std::vector<HWND> ChildrenOf(HWND parent) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::pair<std::uint64_t, HWND>> children;
  for (auto& [handle, record] : registry.windows)
    if (record.parent == parent) children.emplace_back(record.order, HWND{handle});
  std::sort(children.begin(), children.end());
  std::vector<HWND> result;
  for (auto& child : children) result.push_back(child.second);
  return result;
}

// The focus and the capture leave `window` and its children: after it was hidden or disabled.
void TakeInputAwayFrom(HWND window) {
  bool hadFocus;
  HWND captured;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    hadFocus = IsSelfOrAncestorLocked(window, registry.focus);
    captured = IsSelfOrAncestorLocked(window, registry.capture) ? registry.capture : HWND{};
  }
  if (hadFocus) SetFocus(HWND{});
  // The captured window gets the chance to let go by itself. The capture is released here only if
  // that same window still holds it afterwards.
  if (captured) SendMessage(captured, WM_CANCELMODE, 0, 0);
  if (captured && GetCapture() == captured) ReleaseCapture();
}

// After a child window left part of its parent: the parent paints that part again.
void InvalidateInParent(HWND parent, const RECT& area) {
  if (parent) InvalidateRect(parent, &area, TRUE);
}

}  // namespace

// The calling thread's queue becomes the owner. The procedure already receives WM_SIZE and WM_MOVE
// before the caller gets the handle. A parent without a record gives an empty handle and creates
// nothing.
HWND CreateWindow(HWND parent, int x, int y, int width, int height, DWORD style, WNDPROC procedure) {
  auto owner = CurrentQueueShared();
  // A negative size would turn into a huge pixel count in MakeFramebuffer.
  width = std::max(width, 0);
  height = std::max(height, 0);
  HWND window;
  bool closeAtOnce = false;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    int depth = 0;
    if (parent) {
      WindowRecord* parentRecord = FindLocked(parent);
      if (!parentRecord) return HWND{};
      depth = parentRecord->depth + 1;
    }
    // Handles count upwards, so a stale handle does not come to mean a newer window.
    window = HWND{++registry.lastHandle};
    WindowRecord record;
    record.parent = parent;
    record.procedure = std::move(procedure);
    record.owner = std::move(owner);
    record.bounds = RECT{x, y, x + width, y + height};
    record.visible = (style & WS_VISIBLE) != 0;
    record.enabled = (style & WS_DISABLED) == 0;
    record.depth = depth;
    record.order = ++registry.lastOrder;
    if (!parent) record.framebuffer = MakeFramebuffer(width, height);
    // Only a top-level window of the main window thread takes the pending quit. Clearing the flag
    // under the lock lets just one window have it.
    if (!parent && registry.quitPendingForFirstWindow && record.owner == registry.mainWindowThread.lock()) {
      registry.quitPendingForFirstWindow = false;
      closeAtOnce = true;
    }
    // The record must be in the table before the messages below, whose handlers look the window up
    // by its handle.
    registry.windows.emplace(window.value, std::move(record));
  }
  SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  SendMessage(window, WM_MOVE, 0, MAKELPARAM(x, y));
  InvalidateRect(window, nullptr, TRUE);
  // Posted rather than sent, so the close waits in the queue until the creator has its handle.
  if (closeAtOnce) PostMessage(window, WM_CLOSE, 0, 0);
  return window;
}

// Children go first, then WM_DESTROY is sent while the record still exists, then the record is
// erased and the queue forgets the window. The record is looked up again after each round of
// messages, because a handler may have destroyed the window meanwhile.
BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  for (HWND child : ChildrenOf(window)) DestroyWindow(child);
  RECT area;
  HWND parent;
  bool wasVisible;
  {
    // A window that goes away is not told that it lost the focus or the capture.
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.focus == window) registry.focus = HWND{};
    if (registry.capture == window) registry.capture = HWND{};
    WindowRecord* record = FindLocked(window);
    if (!record) return FALSE;
    area = record->bounds;
    parent = record->parent;
    // Must be read now: once the record is erased, the walk would find nothing and report the
    // window as hidden.
    wasVisible = IsVisibleLocked(window);
  }
  SendMessage(window, WM_DESTROY, 0, 0);
  std::shared_ptr<ThreadQueue> owner;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(window.value);
    if (it == registry.windows.end()) return FALSE;
    // Keeps the queue alive past the erase, for the cleanup below.
    owner = it->second.owner;
    registry.windows.erase(it);
  }
  {
    // The registry's lock is already released here, so this function does not hold the two locks
    // together.
    std::lock_guard lock(owner->mutex);
    ForgetWindowInQueue(*owner, window);
  }
  if (!parent) {
    os::screen_backend::Forget(window);
  } else if (wasVisible) {
    InvalidateInParent(parent, area);
  }
  return TRUE;
}

// A null text counts as empty. Setting the same text again leaves the mark alone, so the backend
// is not given the title anew.
BOOL SetWindowText(HWND window, const char* text) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  WindowRecord* record = FindLocked(window);
  if (!record) return FALSE;
  std::string newText = text ? text : "";
  if (newText != record->text) {
    record->text = std::move(newText);
    record->textChanged = true;
  }
  return TRUE;
}

// Returns the length without the terminator and cuts what does not fit: "Hello" with maxCount 4
// gives "Hel" and 3. An unknown window gives an empty text and 0.
int GetWindowText(HWND window, char* text, int maxCount) {
  if (!text || maxCount <= 0) return 0;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  WindowRecord* record = FindLocked(window);
  const std::string found = record ? record->text : std::string();
  const int length = std::min(static_cast<int>(found.size()), maxCount - 1);
  std::copy_n(found.data(), length, text);
  text[length] = '\0';
  return length;
}

BOOL IsWindow(HWND window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return FindLocked(window) ? TRUE : FALSE;
}

// An empty result means either a top-level window or an unknown one.
HWND GetParent(HWND window) {
  WindowRecord record;
  return FindWindow(window, record) ? record.parent : HWND{};
}

// Position and size are relative to the parent. Works out the new rectangle, stores it under the
// lock, then repaints and sends messages only for what really changed.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  RECT before, after;
  HWND parent;
  bool sized, moved;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    WindowRecord* record = FindLocked(window);
    if (!record) return FALSE;
    before = after = record->bounds;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&after, x - before.left, y - before.top);
    if (!(flags & SWP_NOSIZE)) {
      // Counted from the already moved corner: (10, 10, 30, 30) with x 50, y 10, width 40 and
      // height 20 becomes (50, 10, 90, 30).
      after.right = after.left + std::max(width, 0);
      after.bottom = after.top + std::max(height, 0);
    }
    sized = (after.right - after.left) != (before.right - before.left) ||
            (after.bottom - after.top) != (before.bottom - before.top);
    moved = after.left != before.left || after.top != before.top;
    record->bounds = after;
    parent = record->parent;
    if (sized || moved) record->placeChanged = true;
    // Only top-level windows have a place in the window system's z-order.
    if (!(flags & SWP_NOZORDER) && insertAfter == HWND_TOP && !record->parent) record->raiseRequested = true;
    // The new buffer starts out zeroed. Whoever still holds the old one by its shared pointer
    // keeps valid pixels, but they are no longer presented.
    if (sized && record->framebuffer)
      record->framebuffer = MakeFramebuffer(after.right - after.left, after.bottom - after.top);
  }
  if (sized || moved) {
    if (parent && IsWindowVisible(window)) InvalidateInParent(parent, before);
    // A moved child must be painted again because its pixels lie in the top-level window's buffer.
    // A top-level window that only moved takes its buffer along.
    if (sized || parent) InvalidateRect(window, nullptr, TRUE);
  }
  if (sized) SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right - after.left, after.bottom - after.top));
  if (moved) SendMessage(window, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
  // Runs last, so hiding wins if both flags are given.
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  return TRUE;
}

// The corner is in screen coordinates for child windows too; the size comes from the window's own
// bounds.
BOOL GetWindowRect(HWND window, RECT* rect) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  WindowRecord* record = FindLocked(window);
  if (!record || !rect) return FALSE;
  const POINT origin = ScreenOriginLocked(window);
  *rect = RECT{origin.x, origin.y, origin.x + record->bounds.right - record->bounds.left,
               origin.y + record->bounds.bottom - record->bounds.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!point || !FindLocked(window)) return FALSE;
  const POINT origin = ScreenOriginLocked(window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!point || !FindLocked(window)) return FALSE;
  const POINT origin = ScreenOriginLocked(window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// Returns whether the window was visible before, not whether the call succeeded. Any command other
// than SW_HIDE shows it.
BOOL ShowWindow(HWND window, int command) {
  const bool show = command != SW_HIDE;
  bool wasVisible;
  HWND parent;
  RECT area;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    WindowRecord* record = FindLocked(window);
    if (!record) return FALSE;
    wasVisible = record->visible;
    // Compares the window's own flag, so a child in a hidden parent can still change its state.
    if (wasVisible == show) return wasVisible ? TRUE : FALSE;
    record->visible = show;
    record->placeChanged = true;
    parent = record->parent;
    area = record->bounds;
  }
  if (show) {
    InvalidateRect(window, nullptr, TRUE);
  } else {
    // The flag is already cleared here, so a handler that tries to give the focus back is refused
    // by SetFocus.
    TakeInputAwayFrom(window);
    if (parent) InvalidateInParent(parent, area);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return IsVisibleLocked(window) ? TRUE : FALSE;
}

// Returns TRUE if the window was disabled before. FALSE stands for a window that was enabled and
// for an unknown one.
BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasEnabled;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    WindowRecord* record = FindLocked(window);
    if (!record) return FALSE;
    wasEnabled = record->enabled;
    record->enabled = enable != FALSE;
  }
  if (wasEnabled != (enable != FALSE)) {
    if (!enable) TakeInputAwayFrom(window);
    SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  }
  return wasEnabled ? FALSE : TRUE;
}

BOOL IsWindowEnabled(HWND window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return IsEnabledLocked(window) ? TRUE : FALSE;
}

// Refuses a window that is unknown, hidden or disabled, itself or through an ancestor, and leaves
// the focus where it was. An empty result can therefore mean a refusal or that no window had the
// focus.
HWND SetFocus(HWND window) {
  HWND previous;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    previous = registry.focus;
    if (window == previous) return previous;
    if (window && (!FindLocked(window) || !IsVisibleLocked(window) || !IsEnabledLocked(window)))
      return HWND{};
    // Stored before the messages, so GetFocus in a WM_KILLFOCUS handler already gives the new
    // window.
    registry.focus = window;
  }
  if (previous) SendMessage(previous, WM_KILLFOCUS, window.value, 0);
  // The window that lost the focus may have given it elsewhere meanwhile.
  if (window && GetFocus() == window) SendMessage(window, WM_SETFOCUS, previous.value, 0);
  return previous;
}

HWND GetFocus() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.focus;
}

// Unlike SetFocus, this asks only that the window exists; it may be hidden or disabled. An empty
// handle clears the capture.
HWND SetCapture(HWND window) {
  HWND previous;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (window && !FindLocked(window)) return HWND{};
    previous = registry.capture;
    registry.capture = window;
  }
  if (previous && previous != window)
    SendMessage(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(window.value));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    previous = registry.capture;
    // Cleared before the message, so the handler of WM_CAPTURECHANGED finds no capture left.
    registry.capture = HWND{};
  }
  if (previous) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.capture;
}

namespace os {

std::optional<WindowSurface> GetWindowSurface(HWND window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  WindowRecord* record = FindLocked(window);
  if (!record) return std::nullopt;
  WindowSurface surface;
  RECT clip{0, 0, record->bounds.right - record->bounds.left, record->bounds.bottom - record->bounds.top};
  if (record->paintClip) IntersectRect(&clip, &clip, &*record->paintClip);
  // Walk up to the top-level window, moving the window's rectangle into each parent's
  // coordinates and clipping it by each parent's client area on the way.
  for (;;) {
    if (!record->parent) {
      surface.framebuffer = record->framebuffer;
      break;
    }
    OffsetRect(&clip, record->bounds.left, record->bounds.top);
    surface.origin.x += record->bounds.left;
    surface.origin.y += record->bounds.top;
    record = FindLocked(record->parent);
    if (!record) return std::nullopt;
    const RECT parentClient{0, 0, record->bounds.right - record->bounds.left,
                            record->bounds.bottom - record->bounds.top};
    IntersectRect(&clip, &clip, &parentClient);
  }
  surface.clip = clip;
  surface.framebuffer->changed = true;
  return surface;
}

}  // namespace os
