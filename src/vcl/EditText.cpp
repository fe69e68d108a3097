// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/EditText.h"

#include <algorithm>

// Edits a string through a selection between anchor_ and caret_, each clamped to 0..Length() and
// free to stand on either side of the other. Both deletions first widen an empty selection by one
// character, then go through ReplaceSelection, which leaves the caret after the new text.
int TEditText::Clamp(int position) const { return std::clamp(position, 0, Length()); }

void TEditText::Reset(std::u32string text) {
  text_ = std::move(text);
  anchor_ = caret_ = 0;
}

void TEditText::Select(int anchor, int caret) {
  anchor_ = Clamp(anchor);
  caret_ = Clamp(caret);
}

void TEditText::MoveCaret(int position, bool extend) {
  caret_ = Clamp(position);
  if (!extend) anchor_ = caret_;
}

bool TEditText::ReplaceSelection(std::u32string_view replacement) {
  const int start = SelStart();
  const int length = SelLength();
  if (limit_ > 0 && !replacement.empty()) {
    // Selected characters count as already gone: limit 10, length 9 and 2 selected leave room for
    // 3.
    const int room = limit_ - (Length() - length);
    if (room <= 0) return false;
    replacement = replacement.substr(0, static_cast<std::size_t>(room));
  }
  if (length == 0 && replacement.empty()) return false;
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), replacement);
  anchor_ = caret_ = start + static_cast<int>(replacement.size());
  return true;
}

bool TEditText::DeleteBackward() {
  if (SelLength() == 0) {
    if (caret_ == 0) return false;
    anchor_ = caret_ - 1;
  }
  return ReplaceSelection({});
}

bool TEditText::DeleteForward() {
  if (SelLength() == 0) {
    if (caret_ == Length()) return false;
    anchor_ = caret_ + 1;
  }
  return ReplaceSelection({});
}
