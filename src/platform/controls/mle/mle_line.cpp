#include "controls/mle/mle_line.h"

#include <algorithm>

#include "display/surface.h"
#include "display/utf8.h"

namespace plat {

void MleLine::SetText(std::string_view text) {
  text_.assign(text.data(), text.size());
  cursor_ = text_.size();
  first_ = 0;
  run_ = Run::None;
  hasUndo_ = false;
  undoText_.clear();
  undoCursor_ = 0;
}

void MleLine::BeginRun(Run run, bool undo) {
  if (!undo) {
    run_ = run;
    return;
  }
  if (run_ != run || !hasUndo_) {
    undoText_ = text_;
    undoCursor_ = cursor_;
    hasUndo_ = true;
  }
  run_ = run;
}

bool MleLine::Insert(char32_t ch, Run run, bool undo) {
  if (ch == 0 || utf8::Count(text_) >= limit_) return false;
  std::string bytes;
  utf8::Append(bytes, ch);
  BeginRun(run, undo);
  text_.insert(cursor_, bytes);
  cursor_ += bytes.size();
  return true;
}

bool MleLine::Type(char32_t ch, bool undo) {
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return false;  // not typed text
  return Insert(ch, Run::Typing, undo);
}

bool MleLine::Paste(char32_t ch, bool undo) {
  // Pasted text is one line of characters that show: a tab becomes a blank, and line ends, the
  // other C0 and C1 controls and DEL are dropped, so no paste puts an escape sequence (ESC ] ...
  // BEL) into a name.
  if (ch == '\t') ch = U' ';
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return false;
  return Insert(ch, Run::Pasting, undo);
}

void MleLine::Erase(size_t from, size_t to) {
  text_.erase(from, to - from);
  cursor_ = from;
  first_ = std::min(first_, cursor_);
}

bool MleLine::Backspace(bool undo) {
  if (cursor_ == 0) return false;
  BeginRun(Run::Deleting, undo);
  Erase(utf8::Prev(text_, cursor_), cursor_);
  return true;
}

bool MleLine::Delete(bool undo) {
  if (cursor_ >= text_.size()) return false;
  BeginRun(Run::Deleting, undo);
  Erase(cursor_, utf8::Next(text_, cursor_));
  return true;
}

void MleLine::Left() {
  cursor_ = utf8::Prev(text_, cursor_);
  run_ = Run::None;
}

void MleLine::Right() {
  cursor_ = utf8::Next(text_, cursor_);
  run_ = Run::None;
}

void MleLine::Home() {
  cursor_ = 0;
  run_ = Run::None;
}

void MleLine::End() {
  cursor_ = text_.size();
  run_ = Run::None;
}

void MleLine::PlaceAtColumn(int col) {
  run_ = Run::None;
  size_t best = first_;
  for (size_t pos = first_; pos < text_.size();) {
    const size_t next = utf8::Next(text_, pos);
    const int before = EditTextCells(std::string_view(text_).substr(first_, pos - first_));
    const int after = EditTextCells(std::string_view(text_).substr(first_, next - first_));
    if (col < before) break;
    // Past the middle of this unit: the cursor goes behind it.
    best = (col * 2 >= before + after) ? next : pos;
    pos = next;
  }
  cursor_ = best;
}

bool MleLine::Undo(bool undo) {
  if (!CanUndo(undo)) return false;
  std::swap(text_, undoText_);
  std::swap(cursor_, undoCursor_);
  cursor_ = std::min(cursor_, text_.size());
  first_ = std::min(first_, cursor_);
  run_ = Run::None;
  return true;
}

size_t MleLine::ScrollFor(int width) {
  const std::string_view t(text_);
  const int room = std::max(width - 1, 0);  // the last cell is kept for the cursor at the end
  first_ = std::min(first_, cursor_);
  while (first_ < cursor_ && EditTextCells(t.substr(first_, cursor_ - first_)) > room) {
    first_ = utf8::Next(t, first_);
  }
  // Show as much as fits when the text's end is in view (after deleting at the end).
  while (first_ > 0) {
    const size_t prev = utf8::Prev(t, first_);
    if (EditTextCells(t.substr(prev)) > room) break;
    first_ = prev;
  }
  return first_;
}

int MleLine::CursorColumn() const {
  return EditTextCells(std::string_view(text_).substr(first_, cursor_ - first_));
}

}  // namespace plat
