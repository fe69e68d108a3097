// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a single-line edit with its caret and selection: what typing, deleting and
// moving the caret do to them. Positions count characters (code points), not bytes.
#pragma once

#include <string>
#include <string_view>

class TEditText {
 public:
  const std::u32string& Text() const { return text_; }
  int Length() const { return static_cast<int>(text_.size()); }
  int Caret() const { return caret_; }
  int Anchor() const { return anchor_; }
  int SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int SelLength() const { return anchor_ < caret_ ? caret_ - anchor_ : anchor_ - caret_; }
  std::u32string SelText() const { return text_.substr(SelStart(), SelLength()); }

  // The most characters that typing and pasting may bring the text to; 0 for no limit. Text
  // set as a whole is not cut.
  int Limit() const { return limit_; }
  void SetLimit(int limit) { limit_ = limit > 0 ? limit : 0; }

  // Replaces the whole text; the caret goes to the start and nothing is selected.
  void Reset(std::u32string text);
  // Selects from `anchor` to `caret`, both clamped to the text.
  void Select(int anchor, int caret);
  // Moves the caret; with `extend` the selection's other end stays where it is.
  void MoveCaret(int position, bool extend);

  // These change the text and return whether they did.
  // The replacement is cut to what the limit leaves room for; with no room at all, nothing
  // changes.
  bool ReplaceSelection(std::u32string_view replacement);
  bool DeleteBackward();  // the selection, or the character before the caret
  bool DeleteForward();   // the selection, or the character after the caret

 private:
  int Clamp(int position) const;

  std::u32string text_;
  int anchor_ = 0;
  int caret_ = 0;
  int limit_ = 0;
};
