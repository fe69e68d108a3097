// SPDX-License-Identifier: GPL-3.0-or-later
// Paint requests: what part of which window must be painted again, and the WM_PAINT that the
// message loop makes of it when nothing else is queued.
#include <algorithm>

#include "os/Windows.h"
#include "WindowTable.h"

using namespace os::window_table;

namespace {

// Gathered under the registry mutex and delivered later under the owner's queue mutex. The shared
// pointer keeps that queue alive in between, even if its thread ends.
struct PaintTarget {
  HWND window;
  std::shared_ptr<ThreadQueue> owner;
  PaintRequest request;
};

// The visible child windows that lie under `area` (client coordinates of `parent`) are
// painted again too, since the parent paints over them.
void CollectChildrenLocked(HWND parent, const RECT& area, std::vector<PaintTarget>& targets) {
  for (auto& [handle, record] : TheRegistry().windows) {
    if (record.parent != parent || !record.visible) continue;
    RECT overlap;
    if (!IntersectRect(&overlap, &area, &record.bounds)) continue;
    // Into the child's own coordinates, as its request and the recursion need them. Example: area
    // (0,0)-(100,100) over a child at (80,90)-(180,140) overlaps in (80,90)-(100,100), which
    // becomes (0,0)-(20,10).
    OffsetRect(&overlap, -record.bounds.left, -record.bounds.top);
    // Erase is set whatever the caller asked for the parent, because the parent's painting covers
    // the child's old background.
    targets.push_back({HWND{handle}, record.owner, PaintRequest{overlap, true, record.depth, record.order}});
    CollectChildrenLocked(HWND{handle}, overlap, targets);
  }
}

}  // namespace

namespace os::window_table {

// Looks through all requests, as the map is sorted by handle and not by painting order: depth 1,
// order 9 goes before depth 2, order 3. The request stays in the map until BeginPaint or
// ValidateRect removes it.
bool TakePaint(ThreadQueue& queue, MSG* out, HWND window) {
  auto first = queue.paint.end();
  for (auto it = queue.paint.begin(); it != queue.paint.end(); ++it) {
    if (window && it->first != window.value) continue;
    if (first == queue.paint.end() ||
        std::tie(it->second.depth, it->second.order) < std::tie(first->second.depth, first->second.order))
      first = it;
  }
  if (first == queue.paint.end()) return false;
  *out = MSG{HWND{first->first}, WM_PAINT, 0, 0, 0};
  return true;
}

void EndPaintClip(HWND window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (WindowRecord* record = FindLocked(window)) record->paintClip.reset();
}

}  // namespace os::window_table

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  std::vector<PaintTarget> targets;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    WindowRecord* record = FindLocked(window);
    if (!record) return FALSE;
    // A hidden window counts as success, but nothing is queued for it or its children.
    if (!IsVisibleLocked(window)) return TRUE;
    const RECT client{0, 0, record->bounds.right - record->bounds.left, record->bounds.bottom - record->bounds.top};
    RECT area = client;
    // A null `rect` means the whole client area; one that lies wholly outside it leaves nothing to
    // paint.
    if (rect && !IntersectRect(&area, rect, &client)) return TRUE;
    if (IsRectEmpty(&area)) return TRUE;
    targets.push_back({window, record->owner, PaintRequest{area, erase != FALSE, record->depth, record->order}});
    CollectChildrenLocked(window, area, targets);
  }
  for (PaintTarget& target : targets) {
    std::lock_guard lock(target.owner->mutex);
    // Each window has at most one request. A second one widens it to the bounding rectangle:
    // (0,0)-(10,10) and (50,50)-(60,60) become (0,0)-(60,60). Erase, once asked for, stays set.
    auto [it, added] = target.owner->paint.try_emplace(target.window.value, target.request);
    if (!added) {
      UnionRect(&it->second.rect, &it->second.rect, &target.request.rect);
      it->second.erase = it->second.erase || target.request.erase;
    }
    WakeQueue(*target.owner);
  }
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
  auto owner = OwnerOf(window);
  if (!owner) return FALSE;
  std::lock_guard lock(owner->mutex);
  // Drops the whole request, whatever rectangle is passed. DispatchMessage relies on this after
  // WM_PAINT, so a procedure that never calls BeginPaint is not sent the same request endlessly.
  owner->paint.erase(window.value);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  auto owner = OwnerOf(window);
  if (!owner) return FALSE;
  std::lock_guard lock(owner->mutex);
  auto it = owner->paint.find(window.value);
  if (it == owner->paint.end()) {
    if (rect) *rect = RECT{};
    return FALSE;
  }
  // Only a look: the request stays queued.
  if (rect) *rect = it->second.rect;
  return TRUE;
}

// Until the paint ends, the window's drawing is kept within the part it was asked to paint, as
// a paint's device context is clipped to the update region: a parent that paints its whole
// picture leaves the children outside that part, which are not painted again, as they were.
void BeginPaint(HWND window, PAINTSTRUCT* paint) {
  *paint = PAINTSTRUCT{};
  if (auto owner = OwnerOf(window)) {
    std::lock_guard lock(owner->mutex);
    if (auto it = owner->paint.find(window.value); it != owner->paint.end()) {
      paint->fErase = it->second.erase ? TRUE : FALSE;
      paint->rcPaint = it->second.rect;
      owner->paint.erase(it);
    }
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (WindowRecord* record = FindLocked(window)) record->paintClip = paint->rcPaint;
}

void EndPaint(HWND window, const PAINTSTRUCT*) { EndPaintClip(window); }
