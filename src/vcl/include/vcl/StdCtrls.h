// SPDX-License-Identifier: GPL-3.0-or-later
// TCustomEdit: a single-line edit control with a caret, a selection, typing, the clipboard
// keys and mouse selection, and a change notification on every change of its text.
#pragma once

#include <string>

#include "vcl/Controls.h"
#include "vcl/EditText.h"

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);

  // UTF-8. Writing the text it already has does nothing; any other text replaces it, puts the
  // caret at the start and calls Change.
  std::string GetText() const override;
  void SetText(const std::string& Value) override;

  int SelStart() const { return edit_.SelStart(); }
  int SelLength() const { return edit_.SelLength(); }
  void SetSelStart(int Value);
  void SetSelLength(int Value);
  std::string SelText() const;
  // Replaces the selection, also in a read-only edit.
  void SetSelText(const std::string& Value);
  void SelectAll();
  // These do nothing in a read-only edit, as typing does nothing there.
  void ClearSelection();
  void CutToClipboard();
  void PasteFromClipboard();
  void CopyToClipboard();

  // The most characters the user can type or paste into the edit; 0 for no limit. Text set by
  // the program is not cut.
  int MaxLength() const { return edit_.Limit(); }
  void SetMaxLength(int Value) { edit_.SetLimit(Value); }

  // The edit's own read-only state: the user cannot change the text.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value) { readOnly_ = Value; }

  // The edit is framed: a sunken 3-D border, or else a flat frame.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool Value);

  // Everything is selected when the edit gets the focus other than by a click.
  bool AutoSelect = true;
  // The selection shows only while the edit has the focus.
  bool HideSelection = true;
  // Set when the user changes the text, cleared when the text is written.
  bool Modified = false;
  TNotifyEvent OnChange;

  void Dispatch(TMessage& Message) override;
  // What the edit does with input, once the control's own handling has let it through.
  void DefaultHandler(TMessage& Message) override;

 protected:
  // Called on every change of the text: tells the parent and fires OnChange.
  virtual void Change();

  void PaintWindow(const TRect& area) override;

 private:
  // The inside of the border, where the text goes.
  TRect TextArea() const;
  int TextLeft() const;
  int CharacterAt(int x) const;
  void MoveCaretByKey(WORD key);
  void TypeCharacter(char32_t character);
  void TextEdited();
  void SelectionMoved();
  void ScrollToCaret();

  TEditText edit_;
  bool readOnly_ = false;
  bool ctl3D_ = true;
  int scroll_ = 0;  // pixels of text hidden left of the text area
  bool dragging_ = false;
};
