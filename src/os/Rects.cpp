// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangle arithmetic; right and bottom are exclusive.
#include <algorithm>

#include "os/Windows.h"

// Treats rectangles as half-open, so one whose edges meet or cross is empty. IntersectRect and
// UnionRect rely on this test and store an all-zero rectangle when nothing is left.
BOOL IsRectEmpty(const RECT* rect) {
  return !rect || rect->left >= rect->right || rect->top >= rect->bottom ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                 point.y < rect->bottom
             ? TRUE
             : FALSE;
}

BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b) {
  // Spans 0 to 10 and 10 to 20 give left 10 and right 10: neighbours that only touch share
  // nothing.
  const RECT overlap{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                     std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&overlap)) {
    *result = RECT{};
    return FALSE;
  }
  *result = overlap;
  return TRUE;
}

BOOL UnionRect(RECT* result, const RECT* a, const RECT* b) {
  // An empty operand is left out, since its coordinates would still stretch the union.
  if (IsRectEmpty(a)) {
    *result = IsRectEmpty(b) ? RECT{} : *b;
  } else if (IsRectEmpty(b)) {
    *result = *a;
  } else {
    *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
  }
  return IsRectEmpty(result) ? FALSE : TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
