// The screen diff: keeps the screen last written to the terminal and turns the next composed
// screen into the bytes that change only the cells that differ (runs of changed cells, with
// short unchanged gaps written through when that is cheaper than moving the cursor).
//
// This is also the last line of defence for what reaches the terminal: a C0 or C1 control or DEL
// in a cell is written as '?', a character that takes no cell as '?', and when the locale is not
// UTF-8 every non-ASCII character is written as an ASCII stand-in.
//
// Owned by the display thread (the driver); not thread-safe.
#pragma once

#include <string>

#include "display/surface.h"
#include "display/terminal/caps.h"
#include "display/terminal/palette.h"

namespace plat::term {

// The ASCII stand-in for a character: line drawing as - | +, blocks as #, arrows and triangles
// as < > ^ v, bullets as *, anything else as '?'. ASCII printables stand for themselves.
char AsciiStandIn(char32_t ch);

class ScreenWriter {
 public:
  ScreenWriter(const TermCaps& caps, ColourMode mode, bool utf8);

  // Appends to `out` what turns the terminal's screen into `screen`, of which only the rows it
  // marks changed (Surface::RowChanged) can differ from the screen rendered last.
  void Render(const Surface& screen, std::string& out);
  // The terminal's screen is unknown (after a resize, a suspend, a clear): the next Render
  // writes every cell.
  void Invalidate();
  // Appends what writes the last rendered screen whole (after the terminal lost it).
  void Redraw(std::string& out);

  ColourMode mode() const { return mode_; }

 private:
  void RenderRow(const Surface& screen, int row, std::string& out);
  void WriteRun(const Surface& screen, int row, int from, int to, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void SetStyle(const Style& style, std::string& out);
  // Appends the bytes of one cell's character; returns the columns the terminal moves.
  int AppendGlyph(const Surface& screen, int col, int row, std::string& out) const;
  void PlaceCursor(const Surface& screen, std::string& out);

  const TermCaps& caps_;
  ColourMode mode_;
  bool utf8_;
  Surface last_;
  bool valid_ = false;
  int curRow_ = -1;  // where the terminal's cursor is; -1 when unknown
  int curCol_ = -1;
  Style style_;
  bool styleKnown_ = false;
  int cursorShown_ = -1;  // -1 unknown, 0 hidden, 1 shown
};

}  // namespace plat::term
