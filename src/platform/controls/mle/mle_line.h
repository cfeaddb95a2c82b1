// The edit field's model: one logical line of text with a cursor, a text limit, one level of
// undo and a sideways scroll position. Knows nothing of windows, so it can be tested alone.
//
// The text is kept as the real bytes it was given (a file name need not be UTF-8): the cursor
// moves by unit, a unit being a code point or a byte that is not UTF-8, and the limit counts
// units. Only drawing turns anything into placeholders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

class MleLine {
 public:
  static constexpr size_t kDefaultLimit = 4096;

  // Replaces the text from outside (WinSetWindowText): the cursor goes to the end and what undo
  // remembered is forgotten.
  void SetText(std::string_view text);
  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }  // byte offset, always on a unit boundary

  // Characters (units) the field accepts at most. Text already longer than a new limit stays,
  // but nothing more can be added until it is shorter.
  void SetLimit(size_t units) { limit_ = units; }
  size_t limit() const { return limit_; }

  // Edits. `undo` says whether undo is available (the field's MLS_DISABLEUNDO bit is clear); a
  // run of edits of one kind is undone as one step. Each returns false when it changed nothing.
  bool Type(char32_t ch, bool undo);   // a typed character
  bool Paste(char32_t ch, bool undo);  // one character of pasted text (no controls; tab: blank)
  bool Backspace(bool undo);
  bool Delete(bool undo);

  // Cursor movement; each ends a run of edits.
  void Left();
  void Right();
  void Home();
  void End();
  // Places the cursor at the unit boundary nearest to a cell column of the visible part.
  void PlaceAtColumn(int col);

  bool CanUndo(bool undo) const { return undo && hasUndo_; }
  // Restores the text from before the last run of edits; undoing again redoes it.
  bool Undo(bool undo);

  // Scrolls sideways so that the cursor is shown in a field `width` cells wide; returns the byte
  // offset of the first unit shown. CursorColumn is the cursor's cell within the visible part.
  size_t ScrollFor(int width);
  size_t firstShown() const { return first_; }
  int CursorColumn() const;

 private:
  enum class Run { None, Typing, Pasting, Deleting };
  bool Insert(char32_t ch, Run run, bool undo);
  void BeginRun(Run run, bool undo);
  void Erase(size_t from, size_t to);

  std::string text_;
  size_t cursor_ = 0;
  size_t first_ = 0;
  size_t limit_ = kDefaultLimit;
  Run run_ = Run::None;
  bool hasUndo_ = false;
  std::string undoText_;
  size_t undoCursor_ = 0;
};

}  // namespace plat
