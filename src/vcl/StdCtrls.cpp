// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/StdCtrls.h"

#include <algorithm>
#include <cstdlib>

#include "os/Clipboard.h"
#include "os/Fonts.h"
#include "os/Utf8.h"

namespace {

// Runs a single-line text edit: edit_ holds the text, caret and selection as character positions,
// and the code here turns keys, mouse and clipboard into calls on it and paints the result. An
// edit that changes the text ends in TextEdited, which marks it modified, scrolls, repaints and
// raises OnChange; a mere caret move ends in SelectionMoved. Hit testing, scrolling and painting
// rely on the same os::MeasureText offsets and on scroll_, the pixels by which the text is shifted
// left.
constexpr int kTextMargin = 1;

TRect Shrink(TRect r, int by) { return TRect{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

// A single-line edit keeps the first line of what is pasted.
std::u32string FirstLine(std::u32string text) {
  const auto end = text.find_first_of(U"\r\n");
  if (end != std::u32string::npos) text.resize(end);
  return text;
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks};
  TabStop = true;
  SetBounds(0, 0, 121, 21);
}

std::string TCustomEdit::GetText() const { return os::EncodeUtf8(edit_.Text()); }

void TCustomEdit::SetText(const std::string& Value) {
  std::u32string text = os::DecodeUtf8(Value);
  // Assigning the text it already has raises no OnChange, so a handler that sets the same text
  // again does not loop.
  if (text == edit_.Text()) return;
  edit_.Reset(std::move(text));
  scroll_ = 0;
  // Cleared before Change so that an OnChange handler sees text set by code as unmodified.
  Modified = false;
  Invalidate();
  Change();
}

void TCustomEdit::SetSelStart(int Value) {
  edit_.Select(Value, Value);
  SelectionMoved();
}

void TCustomEdit::SetSelLength(int Value) {
  edit_.Select(edit_.SelStart(), edit_.SelStart() + Value);
  SelectionMoved();
}

std::string TCustomEdit::SelText() const { return os::EncodeUtf8(edit_.SelText()); }

void TCustomEdit::SetSelText(const std::string& Value) {
  if (edit_.ReplaceSelection(os::DecodeUtf8(Value))) TextEdited();
}

void TCustomEdit::SelectAll() {
  edit_.Select(0, edit_.Length());
  SelectionMoved();
}

void TCustomEdit::ClearSelection() {
  if (!readOnly_ && edit_.ReplaceSelection({})) TextEdited();
}

void TCustomEdit::CopyToClipboard() {
  if (edit_.SelLength() > 0) os::SetClipboardText(SelText());
}

void TCustomEdit::CutToClipboard() {
  // Returns before copying, so cutting in a read-only edit leaves the clipboard alone too.
  if (readOnly_) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (readOnly_) return;
  std::string pasted = os::GetClipboardText();
  // Of a long text only what the limit lets in is decoded: characters take 4 bytes at most.
  if (MaxLength() > 0) pasted.resize(std::min(pasted.size(), 4 * static_cast<std::size_t>(MaxLength())));
  // If the cut above splits a character, at least MaxLength() whole ones come before it, so the
  // damaged tail lies past the limit.
  if (edit_.ReplaceSelection(FirstLine(os::DecodeUtf8(pasted)))) TextEdited();
}

void TCustomEdit::SetCtl3D(bool Value) {
  ctl3D_ = Value;
  Invalidate();
}

void TCustomEdit::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& Message) {
  // Not while the left button is down: the click places the caret itself.
  if (Message.Msg == CM_ENTER && AutoSelect && !ControlState.Contains(csLButtonDown)) SelectAll();
  TWinControl::Dispatch(Message);
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
  const int x = GET_X_LPARAM(Message.LParam);
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      // Focus is taken before the caret is placed, so the click has the last word over anything
      // that entering does to the selection.
      if (!Focused()) ::SetFocus(Handle());
      edit_.MoveCaret(CharacterAt(x), (Message.WParam & MK_SHIFT) != 0);
      dragging_ = true;
      // Capture keeps the moves coming when the pointer leaves the window, so x may be negative or
      // past the right edge.
      SetCapture(Handle());
      SelectionMoved();
      break;
    case WM_MOUSEMOVE:
      if (dragging_) {
        edit_.MoveCaret(CharacterAt(x), true);
        SelectionMoved();
      }
      break;
    case WM_LBUTTONUP:
      if (dragging_) {
        // Cleared first, as ReleaseCapture sends WM_CAPTURECHANGED back to this handler.
        dragging_ = false;
        if (GetCapture() == Handle()) ReleaseCapture();
      }
      break;
    case WM_CAPTURECHANGED:
      // When another window takes the capture the button-up may never arrive, and the selection
      // would go on following the pointer.
      dragging_ = false;
      break;
    case WM_KEYDOWN:
      MoveCaretByKey(static_cast<WORD>(Message.WParam));
      break;
    case WM_CHAR:
      TypeCharacter(static_cast<char32_t>(Message.WParam));
      break;
    case EM_SETSEL: {
      // Start -1 removes the selection; end -1 means the end of the text.
      const auto start = static_cast<int>(static_cast<std::intptr_t>(Message.WParam));
      const auto end = static_cast<int>(Message.LParam);
      if (start < 0) {
        edit_.MoveCaret(edit_.Caret(), false);
      } else {
        edit_.Select(start, end < 0 ? edit_.Length() : end);
      }
      SelectionMoved();
      break;
    }
    case EM_GETSEL:
      Message.Result = MAKELPARAM(edit_.SelStart(), edit_.SelStart() + edit_.SelLength());
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // The caret, the selection's visibility and the grey text depend on focus and the enabled
      // state.
      Invalidate();
      break;
    default:
      TWinControl::DefaultHandler(Message);
  }
}

void TCustomEdit::MoveCaretByKey(WORD key) {
  const bool extend = GetKeyState(VK_SHIFT) < 0;
  const bool selected = edit_.SelLength() > 0;
  switch (key) {
    case VK_LEFT:
      // Without Shift an arrow key collapses a selection to the end it points at: with 2 to 5
      // selected, Left goes to 2 and Right to 5.
      edit_.MoveCaret(selected && !extend ? edit_.SelStart() : edit_.Caret() - 1, extend);
      break;
    case VK_RIGHT:
      edit_.MoveCaret(selected && !extend ? edit_.SelStart() + edit_.SelLength() : edit_.Caret() + 1, extend);
      break;
    case VK_HOME:
      edit_.MoveCaret(0, extend);
      break;
    case VK_END:
      edit_.MoveCaret(edit_.Length(), extend);
      break;
    case VK_DELETE:
      if (!readOnly_ && edit_.DeleteForward()) TextEdited();
      return;
    default:
      return;
  }
  SelectionMoved();
}

void TCustomEdit::TypeCharacter(char32_t character) {
  switch (character) {
    case 1:  // Ctrl+A, as every desktop edit has it
      SelectAll();
      return;
    case 3:  // Ctrl+C
      CopyToClipboard();
      return;
    case 22:  // Ctrl+V
      PasteFromClipboard();
      return;
    case 24:  // Ctrl+X
      CutToClipboard();
      return;
    case 8:  // Backspace
      if (!readOnly_ && edit_.DeleteBackward()) TextEdited();
      return;
    default:
      break;
  }
  if (character < 32 || character == 127 || readOnly_) return;
  if (edit_.ReplaceSelection(std::u32string(1, character))) TextEdited();
}

void TCustomEdit::TextEdited() {
  // The flag and the scroll position are brought up to date before Change, which runs the
  // program's own handler.
  Modified = true;
  SelectionMoved();
  Change();
}

void TCustomEdit::SelectionMoved() {
  ScrollToCaret();
  Invalidate();
}

TRect TCustomEdit::TextArea() const {
  return Shrink(ClientRect(), ctl3D_ ? 2 : 1);
}

int TCustomEdit::TextLeft() const { return TextArea().Left + kTextMargin - scroll_; }

int TCustomEdit::CharacterAt(int x) const {
  const std::vector<int> offsets = os::MeasureText(edit_.Text());
  const int at = x - TextLeft();
  int best = 0;
  // The strict comparison keeps the earlier boundary on a tie: with offsets 0, 6, 12 and at = 9,
  // both 6 and 12 are 3 away and position 1 wins.
  for (int i = 1; i < static_cast<int>(offsets.size()); ++i)
    if (std::abs(offsets[i] - at) < std::abs(offsets[best] - at)) best = i;
  return best;
}

void TCustomEdit::ScrollToCaret() {
  const std::vector<int> offsets = os::MeasureText(edit_.Text());
  // One pixel more is kept for the caret's line: an area 117 wide leaves 117 - 2 - 1 = 114.
  const int room = std::max(TextArea().Width() - 2 * kTextMargin - 1, 0);
  const int caret = offsets[static_cast<std::size_t>(edit_.Caret())];
  if (caret - scroll_ > room) scroll_ = caret - room;
  if (caret < scroll_) scroll_ = caret;
  // Pulls the text back after a deletion. With room 114 a caret at 150 scrolls to 36; once the
  // text is only 120 wide, 6 is the most allowed.
  scroll_ = std::clamp(scroll_, 0, std::max(offsets.back() - room, 0));
}

void TCustomEdit::PaintWindow(const TRect&) {
  TCanvas& canvas = WindowCanvas();
  TRect frame = ClientRect();
  if (ctl3D_) {
    Frame3D(&canvas, frame, clBtnShadow, clBtnHighlight, 1);
    Frame3D(&canvas, frame, cl3DDkShadow, cl3DLight, 1);
  } else {
    Frame3D(&canvas, frame, clWindowFrame, clWindowFrame, 1);
  }
  const TRect area = TextArea();
  canvas.Brush.Color = Color();
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(area);

  const std::u32string& text = edit_.Text();
  const std::vector<int> offsets = os::MeasureText(text);
  const int lineHeight = os::GetFontMetrics().height;
  const int top = area.Top + std::max((area.Height() - lineHeight) / 2, 0);
  const int left = TextLeft();
  const TColor textColor = Enabled() ? Font.Color : clGrayText;
  const bool showSelection = edit_.SelLength() > 0 && (Focused() || !HideSelection);
  const int selectionStart = showSelection ? edit_.SelStart() : edit_.Length();
  const int selectionEnd = showSelection ? edit_.SelStart() + edit_.SelLength() : edit_.Length();

  // The text in up to three runs: before, inside and after the selection.
  auto drawRun = [&](int from, int to, TColor background, TColor foreground) {
    if (from >= to) return;
    canvas.Brush.Color = background;
    canvas.Font.Color = foreground;
    canvas.TextRect(area, left + offsets[static_cast<std::size_t>(from)], top,
                    os::EncodeUtf8(std::u32string_view(text).substr(from, to - from)));
  };
  drawRun(0, selectionStart, Color(), textColor);
  drawRun(selectionStart, selectionEnd, clHighlight, clHighlightText);
  drawRun(selectionEnd, edit_.Length(), Color(), textColor);

  if (Focused() && edit_.SelLength() == 0) {
    const int x = left + offsets[static_cast<std::size_t>(edit_.Caret())];
    if (x >= area.Left && x < area.Right) {
      canvas.Pen.Color = textColor;
      canvas.MoveTo(x, top);
      canvas.LineTo(x, std::min(top + lineHeight, area.Bottom));
    }
  }
}
