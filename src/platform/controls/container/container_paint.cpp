// Drawing of the container: the title, each view, and the emphasis. Every record text and
// title goes through DrawText, which shows hostile bytes as placeholders. Only what is visible
// is looked at: list-like views draw the rows of their row index from the scroll position.
#include <algorithm>
#include <cstring>

#include "controls/container/container.h"
#include "core/paint_scope.h"
#include "desk_values.h"
#include "display/surface.h"
#include "display/text_fit.h"

namespace plat::cnr {

namespace {

// The colour of a record's text from its emphasis in this container.
Role TextRole(const CnrData& d, const Node& n) {
  const bool sel = (n.state() & CRA_SELECTED) != 0;
  const bool cur = (n.state() & CRA_CURSORED) != 0 && d.focused;
  if (sel && cur) return Role::SelectedCursor;
  if (cur) return Role::Cursor;
  if (sel) return Role::Selected;
  if (n.state() & CRA_SOURCE) return Role::Source;
  return Role::Window;
}

void HLine(Surface& s, int col, int row, int cols, Role role) {
  const std::string_view h = Lines().horz;
  const int from = std::max(col, 0);
  const int to = std::min(col + cols, s.cols());
  if (from >= to || DrawText(s, from, row, h, role, 1) != 1) return;
  // Every other cell of the line is the one just drawn: a title separator is as wide as the
  // window, and it is drawn at every paint.
  const Cell line = s.at(from, row);
  for (int c = from + 1; c < to; ++c) s.Put(c, row, line.ch, line.role, line.attr);
}

// Where a text of `w` cells starts inside [col, col + cols) with the alignment bits of `fl`.
int AlignedAt(int col, int cols, int w, ULONG fl) {
  w = std::min(w, cols);
  if (fl & CFA_RIGHT) return col + cols - w;
  if (fl & CFA_CENTER) return col + (cols - w) / 2;
  return col;
}

// Draws a name or value inside [col, col + cols) with the alignment bits of `fl`; one cut by
// the column, or by `limit` (the first cell out of sight), ends in the cut mark.
void Aligned(Surface& s, int col, int row, int cols, std::string_view text, ULONG fl, Role role,
             int limit = 1 << 30) {
  const int at = AlignedAt(col, cols, TextCells(text), fl);
  if (at >= limit && limit > col && !text.empty()) {
    // All of it lies beyond the sight (a right-aligned value the split bar covers): the mark
    // in the column's last cell in sight says that something is there.
    s.Put(limit - 1, row, kCutMark, Role::Placeholder);
    return;
  }
  DrawStartKept(s, at, row, text, role, std::min(cols - (at - col), limit - at));
}

// A record's text with its emphasis: highlighted text, and for source emphasis brackets
// around it in the cells beside it. A text cut by `maxCols` ends in the cut mark.
void RecordText(Surface& s, const CnrData& d, const Node& n, int col, int row, int maxCols,
                std::string_view text) {
  const Role role = TextRole(d, n);
  const int w = DrawStartKept(s, col, row, text, role, maxCols);
  if (n.state() & CRA_SOURCE) {
    if (col > 0) DrawText(s, col - 1, row, "[", Role::Source, 1);
    if (w < maxCols) DrawText(s, col + w, row, "]", Role::Source, 1);
  }
}

void Title(Surface& s, const CnrData& d) {
  const ULONG fl = d.info.flWindowAttr;
  if (!(fl & CA_CONTAINERTITLE)) return;
  s.FillRect(0, 0, s.cols(), 1, Cell{U' ', Role::Heading});
  const char* t = d.info.pszCnrTitle;  // the caller's text, read again at every paint
  if (t) {
    ULONG align = CFA_CENTER;
    if (fl & CA_TITLELEFT) align = CFA_LEFT;
    if (fl & CA_TITLERIGHT) align = CFA_RIGHT;
    const int at = AlignedAt(0, s.cols(), TextCells(t), align);
    DrawText(s, at, 0, t, Role::Heading, s.cols() - at);
  }
  if (fl & CA_TITLESEPARATOR) HLine(s, 0, 1, s.cols(), Role::Separator);
}

// ---------------------------------------------------------------- icon view
void IconView(Surface& s, CnrData& d, const Body& b) {
  const int slots = (b.rows + kIconSlotRows - 1) / kIconSlotRows;
  const auto& grid = IconRows(d);
  for (int y = std::max(0, d.top); y < d.top + slots && static_cast<size_t>(y) < grid.size(); ++y) {
    for (uint32_t m : grid[static_cast<size_t>(y)]) {
      const IconPlace& at = PlaceOf(d, m);
      const int col = at.x * kIconSlotCols;
      const int row = b.row + (at.y - d.top) * kIconSlotRows;
      if (col >= b.cols) continue;
      PRECORDCORE rec = d.store.RecordAt(m);
      const Glyph g = IconGlyph(rec->hptrIcon);
      const int slotCols = std::min(kIconSlotCols - 1, b.cols - col);
      Aligned(s, col, row, slotCols, g.text, CFA_CENTER, g.role);
      if (row + 1 < b.row + b.rows) {
        const std::string_view text = TextOf(d, rec);
        const int w = std::min(TextCells(text), slotCols);
        RecordText(s, d, d.store.at(m), col + (slotCols - w) / 2, row + 1,
                   slotCols - (slotCols - w) / 2, text);
      }
    }
  }
}

// ---------------------------------------------------------------- name and text views
void Entry(Surface& s, CnrData& d, uint32_t m, int col, int row, int maxCols) {
  PRECORDCORE rec = d.store.RecordAt(m);
  if (CurrentView(d) != View::Text) {
    const Glyph g = IconGlyph(rec->hptrIcon);
    DrawText(s, col, row, g.text, g.role, std::min(1, maxCols));
    col += 2;
    maxCols -= 2;
  }
  if (maxCols > 0) RecordText(s, d, d.store.at(m), col, row, maxCols, TextOf(d, rec));
}

void ListView(Surface& s, CnrData& d, const Body& b) {
  const auto& rows = Rows(d);
  if (!Flowed(d.info.flWindowAttr)) {
    for (int r = 0; r < b.rows; ++r) {
      const size_t i = static_cast<size_t>(d.top) + r;
      if (i >= rows.size()) break;
      Entry(s, d, rows[i], b.col, b.row + r, b.cols);
    }
    return;
  }
  const int per = FlowRows(d);
  int x = 0;
  for (size_t c = static_cast<size_t>(d.left); x < b.cols; ++c) {
    const size_t from = c * per;
    if (from >= rows.size()) break;
    int w = 1;
    for (size_t i = from; i < rows.size() && i < from + per; ++i) {
      const int glyph = CurrentView(d) == View::Text ? 0 : 2;
      w = std::max(w, glyph + TextCells(TextOf(d, d.store.RecordAt(rows[i]))));
    }
    for (size_t i = from; i < rows.size() && i < from + per; ++i) {
      Entry(s, d, rows[i], x, b.row + static_cast<int>(i - from), b.cols - x);
    }
    x += w + 2;
  }
}

// ---------------------------------------------------------------- tree view
void TreeRow(Surface& s, CnrData& d, uint32_t m, int row, int cols) {
  const Store& st = d.store;
  const LineChars& L = Lines();
  const int marker = TreeIndentCols(d, m);
  if (d.info.flWindowAttr & CA_TREELINE) {
    // The connector to the parent, then a line for every ancestor that has a later sibling.
    const int depth = marker / kTreeIndent;
    if (depth > 0) {
      const int c = marker - kTreeIndent;
      DrawText(s, c, row, st.Next(m) ? L.tee : L.elbow, Role::Separator, 1);
      HLine(s, c + 1, row, kTreeIndent - 1, Role::Separator);
    }
    int level = depth - 1;
    for (uint32_t a = st.Parent(m); a != Store::kRoot && level > 0; a = st.Parent(a), --level) {
      if (st.Next(a)) DrawText(s, (level - 1) * kTreeIndent, row, L.vert, Role::Separator, 1);
    }
  }
  if (marker >= cols) return;
  if (st.FirstChild(m)) {
    const bool open = (st.at(m).state() & CRA_EXPANDED) != 0;
    DrawText(s, marker, row, open ? L.expanded : L.collapsed, Role::Heading, 1);
  }
  Entry(s, d, m, marker + 2, row, cols - marker - 2);
}

void TreeView(Surface& s, CnrData& d, const Body& b) {
  const auto& rows = Rows(d);
  for (int r = 0; r < b.rows; ++r) {
    const size_t i = static_cast<size_t>(d.top) + r;
    if (i >= rows.size()) break;
    TreeRow(s, d, rows[i], b.row + r, b.cols);
  }
}

// ---------------------------------------------------------------- details view
// Each pane is drawn into a surface of its own content, up to where its sight ends (`end`),
// then the part in sight is copied into the window: so a pane's columns, separators and
// brackets scroll together, and what is cut where the sight ends shows the cut mark.
void DetailCell(Surface& s, CnrData& d, const ColumnPlace& c, int end, uint32_t m, int row) {
  PRECORDCORE rec = d.store.RecordAt(m);
  const FIELDINFO& f = *c.field;
  const int limit = std::min(c.col + c.cols, end);
  if (f.flData & CFA_BITMAPORICON) {
    HPOINTER h;
    std::memcpy(&h, reinterpret_cast<const char*>(rec) + f.offStruct, sizeof h);
    const Glyph g = IconGlyph(h);
    Aligned(s, c.col, row, c.cols, g.text, f.flData, g.role, limit);
    return;
  }
  const std::string text = FieldText(f, rec);
  const Node& n = d.store.at(m);
  if (f.flData & CFA_STRING) {
    const int at = AlignedAt(c.col, c.cols, TextCells(text), f.flData);
    RecordText(s, d, n, at, row, limit - at, text);
    return;
  }
  const Role role = (n.state() & CRA_SELECTED) ? Role::Selected : Role::Window;
  Aligned(s, c.col, row, c.cols, text, f.flData, role, limit);
}

void DetailPaneView(Surface& s, CnrData& d, const Body& b, const DetailLayout& lay, int pane) {
  const DetailPane& p = lay.panes[pane];
  if (p.cols <= 0) return;
  const int end = p.scroll + p.cols;
  Surface content(end, s.rows(), Cell{U' ', Role::Window});
  const int headTop = TitleRows(d);
  const int heads = HeadingRows(d);
  const int bottom = b.row + b.rows;
  for (const ColumnPlace& c : lay.columns) {
    if (c.pane != pane) continue;
    const FIELDINFO& f = *c.field;
    if (heads > 0) {
      if (f.pTitleData && !(f.flTitle & CFA_BITMAPORICON)) {
        // A heading stays over the part of its column in sight.
        const int from = std::max(c.col, p.scroll);
        const int to = std::min(c.col + c.cols, end);
        if (from < to) {
          Aligned(content, from, headTop, to - from, static_cast<const char*>(f.pTitleData),
                  f.flTitle, Role::Heading);
        }
      }
      if (heads > 1 && ((f.flData | f.flTitle) & CFA_HORZSEPARATOR)) {
        HLine(content, c.col, headTop + 1, c.cols, Role::Separator);
      }
    }
    if (f.flData & CFA_SEPARATOR) {
      const int sepCol = c.col + c.cols;
      for (int r = headTop; r < bottom && sepCol < end; ++r) {
        DrawText(content, sepCol, r, Lines().vert, Role::Separator, 1);
      }
    }
  }
  const auto& rows = Rows(d);
  for (int r = 0; r < b.rows; ++r) {
    const size_t i = static_cast<size_t>(d.top) + r;
    if (i >= rows.size()) break;
    for (const ColumnPlace& c : lay.columns) {
      if (c.pane == pane) DetailCell(content, d, c, end, rows[i], b.row + r);
    }
  }
  for (int r = headTop; r < bottom; ++r) {
    for (int x = 0; x < p.cols; ++x) {
      Cell cell = content.at(p.scroll + x, r);
      // A wide character cut in two by either edge of the sight shows as a blank.
      if ((cell.ch == 0 && x == 0) || (cell.ch != 0 && x == p.cols - 1 && CellWidth(cell.ch) == 2))
        cell.ch = U' ';
      if (s.Contains(p.col + x, r)) s.at(p.col + x, r) = cell;
    }
  }
}

// Under each pane wider than its sight its own bar, in the body's last row; the split bar goes
// on down between them (a press there still drags it).
void DetailView(Surface& s, CnrData& d, const Body& b) {
  const DetailLayout lay = LayDetails(d);
  for (int p = 0; p < lay.paneCount; ++p) DetailPaneView(s, d, b, lay, p);
  const Bars& bars = BarsOf(d);
  const int barRow = b.row + b.rows;
  for (int p = 0; p < lay.paneCount && bars.horz; ++p) {
    const DetailPane& pane = lay.panes[p];
    if (!bars.pane[p]) continue;
    scroll::DrawBar(s, pane.col, barRow, pane.cols, false, {pane.content, pane.cols, pane.scroll},
                    Role::Separator);
  }
  if (lay.splitCol >= 0) {
    for (int r = TitleRows(d); r < barRow + (bars.horz ? 1 : 0); ++r) {
      DrawText(s, lay.splitCol, r, Lines().vert, Role::Separator, 1);
    }
  }
}

// Source emphasis on the container itself: a frame along its edges, from row `top` down (below
// the title, so that the title stays readable).
void Frame(Surface& s, int top) {
  const bool u = Utf8Glyphs();
  const int w = s.cols();
  const int h = s.rows();
  if (w < 2 || h - top < 2) return;
  const char* hz = u ? "\u2500" : "-";
  const char* vt = u ? "\u2502" : "|";
  for (int c = 1; c < w - 1; ++c) {
    DrawText(s, c, top, hz, Role::Source, 1);
    DrawText(s, c, h - 1, hz, Role::Source, 1);
  }
  for (int r = top + 1; r < h - 1; ++r) {
    DrawText(s, 0, r, vt, Role::Source, 1);
    DrawText(s, w - 1, r, vt, Role::Source, 1);
  }
  DrawText(s, 0, top, u ? "\u250C" : "+", Role::Source, 1);
  DrawText(s, w - 1, top, u ? "\u2510" : "+", Role::Source, 1);
  DrawText(s, 0, h - 1, u ? "\u2514" : "+", Role::Source, 1);
  DrawText(s, w - 1, h - 1, u ? "\u2518" : "+", Role::Source, 1);
}

}  // namespace

void Paint(HWND hwnd, CnrData& d) {
  ++d.frame;  // the details view's bars measure the names in sight again
  RefreshFindNote(d);
  PaintScope ps(hwnd);
  if (!ps.ok()) return;
  Surface& s = ps.surface();
  s.Fill(Cell{U' ', Role::Window});
  Title(s, d);
  const Body b = BodyOf(d);
  switch (CurrentView(d)) {
    case View::Icon:
      IconView(s, d, b);
      break;
    case View::Name:
    case View::Text:
      ListView(s, d, b);
      break;
    case View::Tree:
      TreeView(s, d, b);
      break;
    case View::Detail:
      DetailView(s, d, b);
      break;
  }
  // The bars read the counts the view keeps: the same cost for any number of records.
  const Bars& bars = BarsOf(d);
  if (bars.vert) scroll::DrawBar(s, b.cols, b.row, b.rows, true, VertExtent(d), Role::Separator);
  if (bars.horz && CurrentView(d) != View::Detail)  // the details view draws one per pane
    scroll::DrawBar(s, 0, b.row + b.rows, b.cols, false, HorzExtent(d), Role::Separator);
  if (d.sourceOnSelf) Frame(s, (d.info.flWindowAttr & CA_CONTAINERTITLE) ? 1 : 0);
}

}  // namespace plat::cnr
