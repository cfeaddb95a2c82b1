// The hint row: laid out in the screen's width, drawn over the bottom row, and clicked.
//
// Who owns what: the presses the row has taken (so that their releases are the row's too) are
// TakenPresses(), a guarded value of its own, a leaf lock; the row last drawn is LastDrawn(),
// another leaf lock. Everything else is computed afresh from the window core and the display for
// each frame and each click.
#include "core/hint_row.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/layers.h"
#include "display/display.h"
#include "display/text_fit.h"
#include "internal/guarded.h"

namespace plat::hints {
namespace {

constexpr int kGap = 2;  // blanks between two hints, and after the note

// The buttons pressed on the row and not yet released, one bit each.
Guarded<unsigned>& TakenPresses() { return NeverDestroyed<Guarded<unsigned>>(); }

unsigned ButtonBit(int button) { return 1u << std::clamp(button, 0, 7); }

// The row as it was last drawn and what it showed: the display draws it every frame, and it
// changes only when the hints, the note or the screen's width do. Hints are tables of static
// storage, so the same span is the same hints.
struct Drawn {
  HintSet hints;
  std::string note;
  std::vector<Cell> cells;  // the whole row
};
Guarded<Drawn>& LastDrawn() { return NeverDestroyed<Guarded<Drawn>>(); }

}  // namespace

bool RowShown() { return RowShownAt(ScreenRows()); }

int RowOnScreen() { return RowShown() ? ScreenRows() - 1 : -1; }

std::vector<Piece> LayOut(const Shown& shown, int cols) {
  std::vector<Piece> pieces;
  int col = 0;
  if (!shown.note.empty()) {
    const int need = TextCells(shown.note);
    pieces.push_back(Piece{0, std::min(need, cols), shown.note, Role::HintKey, -1});
    col = need + kGap;
  }
  for (size_t i = 0; i < shown.hints.size(); ++i) {
    const Hint& h = shown.hints[i];
    const int keyCols = TextCells(h.key);
    const int labelCols = h.label.empty() ? 0 : 1 + TextCells(h.label);
    if (col + keyCols + labelCols > cols) break;  // this one and all after it are dropped
    const int hint = static_cast<int>(i);
    pieces.push_back(Piece{col, keyCols, h.key, Role::HintKey, hint});
    if (!h.label.empty())
      pieces.push_back(Piece{col + keyCols + 1, labelCols - 1, h.label, Role::Hint, hint});
    col += keyCols + labelCols + kGap;
  }
  return pieces;
}

void Draw(Surface& screen) {
  const int row = RowOnScreen();
  if (row < 0 || row >= screen.rows()) return;
  const Shown shown = NowShown();
  const int cols = screen.cols();
  Cell* line = &screen.at(0, row);
  // The same hints and note in the same width draw the same cells: taken from the last drawing.
  const bool same = LastDrawn().With([&](Drawn& last) {
    if (last.hints.data() != shown.hints.data() || last.hints.size() != shown.hints.size() ||
        last.note != shown.note || last.cells.size() != static_cast<size_t>(cols)) {
      return false;
    }
    std::copy(last.cells.begin(), last.cells.end(), line);
    return true;
  });
  if (same) {
    screen.MarkRowChanged(row);
    return;
  }
  screen.FillRect(0, row, cols, 1, Cell{U' ', Role::Hint, kAttrNone});
  for (const Piece& p : LayOut(shown, cols)) {
    // The note is a text from outside (what is being searched, say): cut with the mark when it
    // alone does not fit.
    if (p.hint < 0) {
      DrawTitle(screen, p.col, row, p.text, p.role, p.cols);
    } else {
      DrawText(screen, p.col, row, p.text, p.role, p.cols);
    }
  }
  LastDrawn().With([&](Drawn& last) {
    last.hints = shown.hints;
    last.note = shown.note;
    last.cells.assign(line, line + cols);
  });
}

void ScreenCursor(int* col, int* row) {
  FocusCursor(col, row);
  if (*row >= 0 && *row == RowOnScreen()) *col = *row = -1;
}

std::optional<InputEvent> KeyAt(const Shown& shown, int cols, int col) {
  const std::vector<Piece> pieces = LayOut(shown, cols);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.hint < 0) continue;
    // A hint's cells run from its key to the end of its label, the blank between them included.
    const bool labelNext = i + 1 < pieces.size() && pieces[i + 1].hint == p.hint;
    const int end = labelNext ? pieces[i + 1].col + pieces[i + 1].cols : p.col + p.cols;
    if (col >= p.col && col < end) {
      const Hint& h = shown.hints[static_cast<size_t>(p.hint)];
      return KeyEvent(h.vk, h.ch, h.kc);
    }
  }
  return std::nullopt;
}

bool TakeMouse(const InputEvent& ev, std::optional<InputEvent>* key) {
  key->reset();
  using MK = InputEvent::MouseKind;
  if (ev.mouse == MK::Up) {
    // The release of a press the row took is the row's, wherever it is let go.
    return TakenPresses().With([&](unsigned& taken) {
      const bool ours = (taken & ButtonBit(ev.button)) != 0;
      taken &= ~ButtonBit(ev.button);
      return ours;
    });
  }
  if (ev.mouse != MK::Down) return false;
  const int row = RowOnScreen();
  if (row < 0 || ev.row < row) return false;
  TakenPresses().With([&](unsigned& taken) { taken |= ButtonBit(ev.button); });
  if (ev.button != 1) return true;
  *key = KeyAt(NowShown(), ScreenCols(), ev.col);
  return true;
}

}  // namespace plat::hints
