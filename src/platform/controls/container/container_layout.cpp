// Where the records lie in each view, in window cells.
//
// List-like views (name and text, one column or flowed into columns; details; tree) show the
// records of a lazily kept row index, so finding what is visible costs what is visible. The
// icon view places the top-level records on a grid of kIconSlotCols x kIconSlotRows places, at
// this container's own position for each record (new records take the next free place,
// CM_ARRANGE lays them out again in item order).
#include <algorithm>

#include "controls/container/container.h"
#include "core/geometry.h"
#include "desk_values.h"
#include "display/surface.h"
#include "internal/cells.h"

namespace plat::cnr {

View ViewOf(ULONG fl) {
  if (fl & CV_TREE) return View::Tree;
  if (fl & CV_DETAIL) return View::Detail;
  if (fl & CV_NAME) return View::Name;
  if (fl & CV_TEXT) return View::Text;
  return View::Icon;
}

View CurrentView(const CnrData& d) { return ViewOf(d.info.flWindowAttr); }

int TitleRows(const CnrData& d) {
  const ULONG fl = d.info.flWindowAttr;
  if (!(fl & CA_CONTAINERTITLE)) return 0;
  return (fl & CA_TITLESEPARATOR) ? 2 : 1;
}

int HeadingRows(const CnrData& d) {
  if (CurrentView(d) != View::Detail || !(d.info.flWindowAttr & CA_DETAILSVIEWTITLES)) return 0;
  for (PFIELDINFO f : d.fields) {
    if ((f->flData | f->flTitle) & CFA_HORZSEPARATOR) return 2;
  }
  return 1;
}

namespace {

// The body as it would be without scroll bars.
Body PlainBody(const CnrData& d) {
  const CellRect r = WindowScreenCells(d.hwnd);
  Body b;
  b.col = 0;
  b.row = TitleRows(d) + HeadingRows(d);
  b.cols = std::max(0, r.cols);
  b.rows = std::max(0, r.rows - b.row);
  return b;
}

}  // namespace

Body BodyOf(CnrData& d) {
  Body b = PlainBody(d);
  const Bars& bars = BarsOf(d);
  if (bars.vert) b.cols = std::max(0, b.cols - 1);
  if (bars.horz) b.rows = std::max(0, b.rows - 1);
  return b;
}

bool Shown(const CnrData& d, uint32_t node) {
  const bool tree = CurrentView(d) == View::Tree;
  for (uint32_t p = d.store.Parent(node); p != Store::kRoot; p = d.store.Parent(p)) {
    if (!tree || !(d.store.at(p).state() & CRA_EXPANDED)) return false;
  }
  return true;
}

namespace {

// The rows of a list-like view in order, each given to `fn`.
template <class Fn>
void WalkRows(CnrData& d, Fn fn) {
  Store& s = d.store;
  if (CurrentView(d) == View::Tree) {
    // Walk the tree, going below a record only when it is expanded.
    uint32_t n = s.FirstChild(Store::kRoot);
    while (n) {
      fn(n);
      if (s.FirstChild(n) && (s.at(n).state() & CRA_EXPANDED)) {
        n = s.FirstChild(n);
        continue;
      }
      while (n && !s.Next(n)) n = s.Parent(n);
      if (n) n = s.Next(n);
    }
  } else if (const std::vector<PRECORDCORE>* order = s.TopOrder()) {
    // After a sort: the records in their new order are at hand, the links are not in memory
    // order any more.
    for (PRECORDCORE rec : *order) fn(s.NodeOf(rec));
  } else {
    for (uint32_t n = s.FirstChild(Store::kRoot); n; n = s.Next(n)) fn(n);
  }
}

bool Current(const CnrData& d) {
  const RowIndex& ix = d.index;
  return ix.valid && ix.storeVersion == d.store.version() && ix.layoutVersion == d.layoutVersion;
}

bool IconsCurrent(const CnrData& d) {
  const IconIndex& ix = d.icons;
  return ix.valid && ix.storeVersion == d.store.version() && ix.placeVersion == d.placeVersion;
}

// The record after `n`'s subtree in a walk of the tree (0: none), whose row follows the rows
// of `n` and of everything below it that the view shows.
uint32_t AfterSubtree(const Store& s, uint32_t n) {
  for (uint32_t m = n; m != Store::kRoot; m = s.Parent(m)) {
    if (s.Next(m)) return s.Next(m);
  }
  return 0;
}

}  // namespace

const RowList& Rows(CnrData& d) {
  RowIndex& ix = d.index;
  if (Current(d)) return ix.rows;
  ix.rows.Clear();
  WalkRows(d, [&](uint32_t n) { ix.rows.PushBack(d.store, n); });
  ix.rows.EndBuild();
  ix.storeVersion = d.store.version();
  ix.layoutVersion = d.layoutVersion;
  ix.valid = true;
  return ix.rows;
}

std::vector<uint32_t> FreshRows(CnrData& d) {
  std::vector<uint32_t> out;
  WalkRows(d, [&](uint32_t n) { out.push_back(n); });
  return out;
}

int RowOf(CnrData& d, uint32_t node) {
  if (!node) return -1;
  // A node below a collapsed parent keeps an old place, which the index does not confirm.
  const size_t r = Rows(d).RowOf(d.store, node);
  return r == RowList::kNone ? -1 : static_cast<int>(r);
}

void NoteInserted(CnrData& d, uint32_t parent, const std::vector<uint32_t>& added, bool sorted,
                  uint64_t before) {
  RowIndex& ix = d.index;
  Store& s = d.store;
  if (!ix.valid || ix.storeVersion != before || ix.layoutVersion != d.layoutVersion ||
      added.empty()) {
    ix.valid = false;
    return;
  }
  // The tree view lists children of an expanded parent it lists; the other views the top level.
  const bool listed = parent == Store::kRoot ||
                      (CurrentView(d) == View::Tree && (s.at(parent).state() & CRA_EXPANDED) &&
                       ix.rows.RowOf(s, parent) != RowList::kNone);
  if (!listed) {
    ix.storeVersion = s.version();  // nothing it lists has moved
    return;
  }
  if (sorted) {
    ix.valid = false;  // the level's order changed: built again at the next look
    return;
  }
  // The new rows go in before the row of the record that follows them in the view.
  const uint32_t follower = AfterSubtree(s, added.back());
  const size_t at = follower ? ix.rows.RowOf(s, follower) : ix.rows.size();
  if (at == RowList::kNone) {
    ix.valid = false;
    return;
  }
  ix.rows.Insert(s, at, added.data(), added.size());
  ix.storeVersion = s.version();
}

namespace {

// Icon view: the record leaves its grid row and its column's count.
void UnplaceIcon(CnrData& d, uint32_t node) {
  IconIndex& ix = d.icons;
  const IconPlace& n = PlaceOf(d, node);
  const size_t y = static_cast<size_t>(std::max(0, n.y));
  auto at = y < ix.rows.size() ? std::find(ix.rows[y].begin(), ix.rows[y].end(), node)
                               : std::vector<uint32_t>::iterator();
  const size_t x = static_cast<size_t>(n.x);
  if (y >= ix.rows.size() || at == ix.rows[y].end() || n.x < 0 || x >= ix.perColumn.size()) {
    ix.valid = false;
    std::vector<std::vector<uint32_t>>().swap(ix.rows);
    return;
  }
  ix.rows[y].erase(at);
  while (!ix.rows.empty() && ix.rows.back().empty()) ix.rows.pop_back();
  if (--ix.perColumn[x] == 0 && (n.x == ix.minX || n.x == ix.maxX)) {
    ix.minX = 0;
    ix.maxX = -1;
    for (size_t c = 0; c < ix.perColumn.size(); ++c) {
      if (!ix.perColumn[c]) continue;
      if (ix.maxX < 0) ix.minX = static_cast<int>(c);
      ix.maxX = static_cast<int>(c);
    }
  }
}

}  // namespace

void NoteRemoving(CnrData& d, uint32_t node) {
  Store& s = d.store;
  if (Current(d)) {
    RowIndex& ix = d.index;
    const size_t from = ix.rows.RowOf(s, node);
    if (from != RowList::kNone) {
      // Its row and the rows of everything below it that the view shows, which follow it.
      const uint32_t follower = AfterSubtree(s, node);
      const size_t to = follower ? ix.rows.RowOf(s, follower) : ix.rows.size();
      if (to == RowList::kNone || to < from) {
        ix.valid = false;
      } else {
        ix.rows.Erase(s, from, to - from);
      }
    }
  }
  if (IconsCurrent(d) && s.Parent(node) == Store::kRoot) UnplaceIcon(d, node);
}

void NoteRemoved(CnrData& d, uint64_t before) {
  if (d.index.valid && d.index.storeVersion == before) d.index.storeVersion = d.store.version();
  if (d.icons.valid && d.icons.storeVersion == before) d.icons.storeVersion = d.store.version();
}

std::string_view TextOf(const CnrData& d, PRECORDCORE rec) {
  const char* text = rec->pszIcon;
  if (!(d.style & CCS_MINIRECORDCORE) && rec->cb >= sizeof(RECORDCORE)) {
    switch (CurrentView(d)) {
      case View::Name:
        text = rec->pszName ? rec->pszName : text;
        break;
      case View::Text:
        text = rec->pszText ? rec->pszText : text;
        break;
      case View::Tree:
        text = rec->pszTree ? rec->pszTree : text;
        break;
      default:
        break;
    }
  }
  return text ? std::string_view(text) : std::string_view();
}

int FlowRows(CnrData& d) { return std::max(1, BodyOf(d).rows); }

// The grid is as wide as the whole window: a vertical bar takes the last cell, which an icon's
// place (its text one cell narrower than the place) never uses, so the bar coming and going
// never lays the icons out again.
int IconsPerRow(const CnrData& d) { return std::max(1, PlainBody(d).cols / kIconSlotCols); }

int TreeIndentCols(const CnrData& d, uint32_t node) { return d.store.Depth(node) * kTreeIndent; }

namespace {

bool ListLike(const CnrData& d) {
  const View v = CurrentView(d);
  return v == View::Detail || v == View::Tree ||
         ((v == View::Name || v == View::Text) && !Flowed(d.info.flWindowAttr));
}

bool HasGlyph(const CnrData& d) { return CurrentView(d) != View::Text; }

// Width of one entry of a flowed column.
int EntryCols(const CnrData& d, uint32_t node) {
  return (HasGlyph(d) ? 2 : 0) + TextCells(TextOf(d, d.store.RecordAt(node)));
}

// The width of flowed column `c` of `per` rows (entries and a gap).
int FlowColCols(CnrData& d, int c, int per) {
  const auto& rows = Rows(d);
  int w = 1;
  const size_t from = static_cast<size_t>(c) * per;
  for (size_t i = from; i < rows.size() && i < from + per; ++i) {
    w = std::max(w, EntryCols(d, rows[i]));
  }
  return w + 2;
}

int FlowColCols(CnrData& d, int c) { return FlowColCols(d, c, FlowRows(d)); }

// Whether every flowed column of `per` rows fits in `cols` cells (the last needs no gap): looks
// at no more columns than fit.
bool FlowFits(CnrData& d, int per, int cols) {
  const size_t count = Rows(d).size();
  int x = 0;
  for (size_t from = 0, c = 0; from < count; from += static_cast<size_t>(per), ++c) {
    x += FlowColCols(d, static_cast<int>(c), per);
    if (x - 2 > cols) return false;
  }
  return true;
}

int FlowCols(CnrData& d) {
  const int per = FlowRows(d);
  return static_cast<int>((Rows(d).size() + per - 1) / per);
}

// Icon view: the top-level record at a grid place, 0 for none.
uint32_t IconAt(CnrData& d, int gx, int gy) {
  const auto& rows = IconRows(d);
  if (gy < 0 || static_cast<size_t>(gy) >= rows.size()) return 0;
  for (uint32_t n : rows[static_cast<size_t>(gy)]) {
    if (PlaceOf(d, n).x == gx) return n;
  }
  return 0;
}

}  // namespace

namespace {

// The details view laid out in `cols` cells (the body's width); declared here for the bars,
// which decide that width.
DetailLayout LayDetailsIn(CnrData& d, int cols);

// Which panes of the details view are wider than what they show in `cols` cells.
void PaneBars(CnrData& d, int cols, bool out[2]) {
  const DetailLayout lay = LayDetailsIn(d, cols);
  for (int p = 0; p < 2; ++p) {
    const DetailPane& pane = lay.panes[p];
    out[p] = p < lay.paneCount && pane.cols > 0 && pane.content > pane.cols;
  }
}

}  // namespace

// ---------------------------------------------------------------- scroll bars
const Bars& BarsOf(CnrData& d) {
  Bars& k = d.bars;
  const Body b = PlainBody(d);
  const ULONG attr = d.info.flWindowAttr;
  const bool flowed = !ListLike(d) && CurrentView(d) != View::Icon;
  const bool details = CurrentView(d) == View::Detail;
  const int left = flowed ? d.left : 0;
  // The details view's panes are as wide as the names in sight: they change with the first row
  // shown, the split bar and the texts (which CM_INVALIDATERECORD changes without a version, so
  // each paint looks again; between paints the bars are the ones on the screen).
  const int top = details ? d.top : 0;
  const LONG splitX = details ? d.info.xVertSplitbar : 0;
  const PFIELDINFO splitField = details ? d.info.pFieldInfoLast : nullptr;
  const uint64_t frame = details ? d.frame : 0;
  if (k.storeVersion == d.store.version() && k.layoutVersion == d.layoutVersion &&
      k.placeVersion == d.placeVersion && k.attr == attr && k.fields == d.fields.size() &&
      k.cols == b.cols && k.rows == b.rows && k.left == left && k.top == top &&
      k.splitX == splitX && k.splitField == splitField && k.frame == frame) {
    return k;
  }
  k.vert = k.horz = k.pane[0] = k.pane[1] = false;
  if (CurrentView(d) == View::Icon) {
    k.vert = IconRows(d).size() > static_cast<size_t>(std::max(1, b.rows / kIconSlotRows));
  } else if (details) {
    // Each bar leaves less room for what the other shows, never more (what the panes measure
    // does not change with the bottom row, see WidestInSight): so a vertical bar, then the
    // panes' bars in what it leaves, then the vertical one again for the row they take, and
    // the panes once more if it came only then, settle it.
    const size_t rows = Rows(d).size();
    k.vert = b.cols >= 2 && rows > static_cast<size_t>(std::max(0, b.rows));
    if (b.rows > 1) PaneBars(d, b.cols - (k.vert ? 1 : 0), k.pane);
    k.horz = k.pane[0] || k.pane[1];
    if (k.horz && !k.vert && b.cols >= 2 && rows > static_cast<size_t>(b.rows - 1)) {
      k.vert = true;
      PaneBars(d, b.cols - 1, k.pane);
    }
  } else if (ListLike(d)) {
    k.vert = Rows(d).size() > static_cast<size_t>(std::max(0, b.rows));
  } else {
    // A bar's row makes the columns shorter and so more of them: once they do not fit without
    // the bar, they do not fit with it either.
    k.horz = b.rows > 1 && (left > 0 || !FlowFits(d, b.rows, b.cols));
  }
  if (k.vert && b.cols < 2) k.vert = false;  // a bar never takes the only column
  k.storeVersion = d.store.version();
  k.layoutVersion = d.layoutVersion;
  k.placeVersion = d.placeVersion;
  k.frame = frame;
  k.attr = attr;
  k.fields = d.fields.size();
  k.cols = b.cols;
  k.rows = b.rows;
  k.left = left;
  k.top = top;
  k.splitX = splitX;
  k.splitField = splitField;
  return k;
}

scroll::Extent VertExtent(CnrData& d) {
  const Body b = BodyOf(d);
  if (CurrentView(d) == View::Icon) {
    return {static_cast<int64_t>(IconRows(d).size()), std::max(1, b.rows / kIconSlotRows), d.top};
  }
  return {static_cast<int64_t>(Rows(d).size()), b.rows, d.top};
}

scroll::Extent HorzExtent(CnrData& d) {
  const Body b = BodyOf(d);
  const int total = FlowCols(d);
  // The columns wholly shown from the first one on (at least that one).
  int shown = 0;
  int x = 0;
  for (int c = d.left; c < total; ++c) {
    x += FlowColCols(d, c);
    if (x - 2 > b.cols) break;
    ++shown;
  }
  return {total, std::max(1, shown), d.left};
}

scroll::Extent PaneExtent(CnrData& d, int pane) {
  const DetailPane p = LayDetails(d).panes[pane];
  return {p.content, p.cols, p.scroll};
}

bool BarAt(CnrData& d, int col, int row, BarPlace* out) {
  const Bars& bars = BarsOf(d);
  const Body b = BodyOf(d);
  if (bars.vert && col == b.cols && row >= b.row && row < b.row + b.rows) {
    *out = BarPlace{true, row - b.row, b.rows};
    return true;
  }
  if (!bars.horz || row != b.row + b.rows || col < 0 || col >= b.cols) return false;
  if (CurrentView(d) != View::Detail) {
    *out = BarPlace{false, col, b.cols};
    return true;
  }
  // Each pane's bar lies under it; the split bar's cell between them is the split bar's.
  const DetailLayout lay = LayDetails(d);
  for (int p = 0; p < lay.paneCount; ++p) {
    const DetailPane& pane = lay.panes[p];
    if (bars.pane[p] && col >= pane.col && col < pane.col + pane.cols) {
      *out = BarPlace{false, col - pane.col, pane.cols, p};
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- details columns
int ClampSplitCol(CnrData& d, int col) {
  const int cols = BodyOf(d).cols;
  return std::clamp(col, std::min(1, cols - 1), std::max(0, cols - 2));
}

namespace {

// The widest value of a column among the rows in sight, and its title: what a column that
// stretches needs to show them whole. Looks at the rows in sight only, so a frame costs what
// it shows. The row that the panes' scroll bars take counts too: so what the panes measure does
// not depend on whether they have bars, and a bar never takes away the need for itself.
int WidestInSight(CnrData& d, const FIELDINFO& f) {
  int w = 0;
  if (f.pTitleData && !(f.flTitle & CFA_BITMAPORICON)) {
    w = TextCells(static_cast<const char*>(f.pTitleData));
  }
  const Body b = PlainBody(d);
  const auto& rows = Rows(d);
  for (int r = 0; r < b.rows; ++r) {
    const size_t i = static_cast<size_t>(d.top) + r;
    if (i >= rows.size()) break;
    w = std::max(w, TextCells(FieldText(f, d.store.RecordAt(rows[i]))));
  }
  return w;
}

DetailLayout LayDetailsIn(CnrData& d, int cols) {
  DetailLayout out;
  size_t leftCount = d.fields.size();
  if (d.info.xVertSplitbar >= 0 && d.info.pFieldInfoLast) {
    auto it = std::find(d.fields.begin(), d.fields.end(), d.info.pFieldInfoLast);
    if (it != d.fields.end() && cols >= 2) {
      leftCount = static_cast<size_t>(it - d.fields.begin()) + 1;
      out.splitCol = std::min(cols - 1, static_cast<int>(d.info.xVertSplitbar / kCellW));
      out.paneCount = 2;
    }
  }
  if (out.splitCol >= 0) {
    out.panes[0] = DetailPane{0, out.splitCol, 0, 0};
    out.panes[1] = DetailPane{out.splitCol + 1, std::max(0, cols - out.splitCol - 1), 0, 0};
  } else {
    out.panes[0] = DetailPane{0, cols, 0, 0};
  }
  auto lay = [&](size_t from, size_t to, int pane) {
    DetailPane& p = out.panes[pane];
    int col = 0;
    size_t last = to;  // the last shown column of the pane
    for (size_t i = from; i < to; ++i) {
      if (!(d.fields[i]->flData & CFA_INVISIBLE)) last = i;
    }
    for (size_t i = from; i < to; ++i) {
      PFIELDINFO f = d.fields[i];
      if (f->flData & CFA_INVISIBLE) continue;
      int w = FieldCols(*f);
      if (pane == 0 && out.splitCol >= 0 && i == last && !f->cxWidth) {
        w = std::max({1, p.cols - col, WidestInSight(d, *f)});
      }
      out.columns.push_back(ColumnPlace{f, pane, col, w});
      p.content = col + w;
      col += w + 1;
    }
    p.scroll = std::clamp(d.paneLeft[pane], 0, std::max(0, p.content - p.cols));
  };
  if (out.splitCol >= 0) {
    lay(0, leftCount, 0);
    lay(leftCount, d.fields.size(), 1);
  } else {
    lay(0, d.fields.size(), 0);
  }
  return out;
}

}  // namespace

DetailLayout LayDetails(CnrData& d) { return LayDetailsIn(d, BodyOf(d).cols); }

std::vector<ColumnPlace> DetailColumns(CnrData& d, int* splitCol) {
  const DetailLayout lay = LayDetails(d);
  *splitCol = lay.splitCol;
  std::vector<ColumnPlace> out;
  for (const ColumnPlace& c : lay.columns) {
    const DetailPane& p = lay.panes[c.pane];
    const int from = std::max(c.col, p.scroll);
    const int to = std::min(c.col + c.cols, p.scroll + p.cols);
    if (from >= to) continue;
    out.push_back(ColumnPlace{c.field, c.pane, p.col + from - p.scroll, to - from});
  }
  return out;
}

// ---------------------------------------------------------------- hit tests and rectangles
Hit HitTest(CnrData& d, int col, int row) {
  Hit h;
  if (row < TitleRows(d)) {
    h.part = Part::Title;
    return h;
  }
  const Body b = BodyOf(d);
  const View v = CurrentView(d);
  if (row < b.row) {
    int split = -1;
    if (v == View::Detail) DetailColumns(d, &split);
    h.part = col == split ? Part::SplitBar : Part::Heading;
    return h;
  }
  const int r = row - b.row;
  if (v == View::Detail) {
    int split;
    DetailColumns(d, &split);
    if (col == split) {
      h.part = Part::SplitBar;
      return h;
    }
  }
  if (r >= b.rows) return h;  // the row of the bars (beside a pane's bar, or under none)
  if (v == View::Icon) {
    const int gx = col / kIconSlotCols;
    const int gy = d.top + r / kIconSlotRows;
    h.node = IconAt(d, gx, gy);
    if (h.node) h.part = (r % kIconSlotRows == 0) ? Part::Icon : Part::Text;
    return h;
  }
  const auto& rows = Rows(d);
  if (!ListLike(d)) {  // flowed
    int x = 0;
    for (int c = d.left; c < FlowCols(d); ++c) {
      const int w = FlowColCols(d, c);
      if (col < x + w) {
        const size_t i = static_cast<size_t>(c) * FlowRows(d) + r;
        if (i < rows.size() && col < x + EntryCols(d, rows[i])) {
          h.node = rows[i];
          h.part = Part::Text;
        }
        return h;
      }
      x += w;
    }
    return h;
  }
  const size_t i = static_cast<size_t>(d.top) + r;
  if (i >= rows.size()) return h;
  const uint32_t n = rows[i];
  if (v == View::Tree) {
    const int marker = TreeIndentCols(d, n);
    if (col < marker) return h;
    h.node = n;
    h.part = (col == marker && d.store.FirstChild(n)) ? Part::Marker : Part::Text;
    return h;
  }
  h.node = n;
  h.part = Part::Text;
  if (v == View::Detail) {
    int split;
    for (const ColumnPlace& c : DetailColumns(d, &split)) {
      if (col >= c.col && col < c.col + c.cols) h.field = c.field;
    }
  }
  return h;
}

bool TextRect(CnrData& d, uint32_t node, PFIELDINFO field, CellRect* out) {
  const Body b = BodyOf(d);
  const View v = CurrentView(d);
  PRECORDCORE rec = d.store.RecordAt(node);
  if (v == View::Icon) {
    const IconPlace& n = PlaceOf(d, node);
    const int row = b.row + (n.y - d.top) * kIconSlotRows + 1;
    if (row < b.row || row >= b.row + b.rows) return false;
    *out = CellRect{n.x * kIconSlotCols, row, kIconSlotCols - 1, 1};
    return true;
  }
  const int r = RowOf(d, node);
  if (r < 0) return false;
  if (!ListLike(d)) {
    const int per = FlowRows(d);
    const int c = r / per;
    if (c < d.left) return false;
    int x = 0;
    for (int k = d.left; k < c && x < b.cols; ++k) x += FlowColCols(d, k);
    if (x >= b.cols) return false;
    const int glyph = HasGlyph(d) ? 2 : 0;
    const int w = std::max(TextCells(TextOf(d, rec)) + 1, FlowColCols(d, c) - glyph);
    *out = CellRect{x + glyph, b.row + r % per, std::min(w, b.cols - x - glyph), 1};
    return true;
  }
  const int row = b.row + r - d.top;
  if (row < b.row || row >= b.row + b.rows) return false;
  if (v == View::Detail) {
    int split;
    for (const ColumnPlace& c : DetailColumns(d, &split)) {
      const bool wanted = field ? c.field == field : (c.field->flData & CFA_STRING) != 0;
      if (wanted) {
        *out = CellRect{c.col, row, c.cols, 1};
        return true;
      }
    }
    return false;
  }
  int col = 0;
  if (v == View::Tree) col = TreeIndentCols(d, node) + 2;
  if (HasGlyph(d)) col += 2;
  if (col >= b.cols) return false;
  *out = CellRect{col, row, b.cols - col, 1};
  return true;
}

void ScrollTo(CnrData& d, uint32_t node) {
  const Body b = BodyOf(d);
  if (CurrentView(d) == View::Icon) {
    const int slots = std::max(1, b.rows / kIconSlotRows);
    const int y = PlaceOf(d, node).y;
    if (y < d.top) d.top = y;
    if (y >= d.top + slots) d.top = y - slots + 1;
    return;
  }
  const int r = RowOf(d, node);
  if (r < 0) return;
  if (!ListLike(d)) {
    const int c = r / FlowRows(d);
    if (c <= d.left) {
      d.left = c;
      return;
    }
    // The first column shown becomes the leftmost one from which everything up to `c` fits,
    // found from `c` leftwards: that looks at no more columns than fit on the screen.
    int first = c;
    int x = FlowColCols(d, c);
    while (first > d.left) {
      const int w = FlowColCols(d, first - 1);
      if (x + w > b.cols) break;
      x += w;
      --first;
    }
    d.left = first;
    return;
  }
  const int rows = std::max(1, b.rows);
  if (r < d.top) d.top = r;
  if (r >= d.top + rows) d.top = r - rows + 1;
}

void ClampScroll(CnrData& d) {
  const Body b = BodyOf(d);
  const View v = CurrentView(d);
  int maxTop = 0;
  if (v == View::Icon) {
    const int last = static_cast<int>(IconRows(d).size()) - 1;
    maxTop = std::max(0, last + 1 - std::max(1, b.rows / kIconSlotRows));
  } else if (ListLike(d)) {
    maxTop = std::max(0, static_cast<int>(Rows(d).size()) - std::max(1, b.rows));
  }
  d.top = std::clamp(d.top, 0, maxTop);
  if (v != View::Icon && !ListLike(d)) {
    d.left = std::clamp(d.left, 0, std::max(0, FlowCols(d) - 1));
  } else {
    d.left = 0;
  }
  if (v == View::Detail) {
    const DetailLayout lay = LayDetails(d);
    for (int p = 0; p < 2; ++p) d.paneLeft[p] = p < lay.paneCount ? lay.panes[p].scroll : 0;
  }
}

namespace {

void Place(CnrData& d, uint32_t node, int per) {
  std::vector<IconPlace>& at = d.places.at;
  if (at.size() <= node) at.resize(node + 1);  // grows geometrically, as a fill asks
  if (d.iconNextX >= per) {
    d.iconNextX = 0;
    ++d.iconNextY;
  }
  at[node] = IconPlace{d.iconNextX, d.iconNextY};
  if (++d.iconNextX >= per) {
    d.iconNextX = 0;
    ++d.iconNextY;
  }
}

// Every top-level record on the grid again, in item order, from the top left.
void LayOutIcons(CnrData& d) {
  d.iconNextX = d.iconNextY = 0;
  const int per = IconsPerRow(d);
  for (uint32_t n = d.store.FirstChild(Store::kRoot); n; n = d.store.Next(n)) Place(d, n, per);
  ++d.placeVersion;
}

// Makes the container keep icon places from now on; the first time, lays the top level out. An
// empty container has none to keep (a window shown empty in the icon view, then switched to
// another before it is filled, keeps none).
void KeepIconPlaces(CnrData& d) {
  if (d.places.kept || d.store.topLevel() == 0) return;
  d.places.kept = true;
  LayOutIcons(d);
}

}  // namespace

const IconPlace& PlaceOf(CnrData& d, uint32_t node) {
  KeepIconPlaces(d);
  static const IconPlace kNowhere;  // a record below the top level has no place of its own
  return node < d.places.at.size() ? d.places.at[node] : kNowhere;
}

bool KeepsIconPlaces(const CnrData& d) { return d.places.kept; }

void ForgetIconPlaces(CnrData& d) {
  if (CurrentView(d) == View::Icon) return;  // its next records go on after the last place
  IconPlaces().at.swap(d.places.at);
  d.places.kept = false;
  ++d.placeVersion;
}

void PlaceIcons(CnrData& d, const std::vector<uint32_t>& nodes, uint64_t before) {
  if (!d.places.kept) {
    // Laying the top level out places the new records too (the index is not built yet).
    if (CurrentView(d) == View::Icon) KeepIconPlaces(d);
    return;
  }
  IconIndex& ix = d.icons;
  const bool grow = ix.valid && ix.storeVersion == before && ix.placeVersion == d.placeVersion &&
                    CurrentView(d) == View::Icon;
  const int per = IconsPerRow(d);  // asked once: it looks at the window's size
  for (uint32_t node : nodes) {
    Place(d, node, per);
    if (grow) {
      const IconPlace& n = d.places.at[node];
      const size_t y = static_cast<size_t>(n.y);
      if (ix.rows.size() <= y) ix.rows.resize(y + 1);
      ix.rows[y].push_back(node);
      const size_t x = static_cast<size_t>(std::max(0, n.x));
      if (ix.perColumn.size() <= x) ix.perColumn.resize(x + 1);
      ++ix.perColumn[x];
      ix.minX = ix.maxX < 0 ? n.x : std::min(ix.minX, n.x);
      ix.maxX = std::max(ix.maxX, n.x);
    }
  }
  if (grow) {
    ix.storeVersion = d.store.version();
  } else if (ix.valid) {
    ix.valid = false;
    std::vector<std::vector<uint32_t>>().swap(ix.rows);  // built again when next looked at
    std::vector<uint32_t>().swap(ix.perColumn);
  }
}

void Arrange(CnrData& d) {
  // Without kept places there is nothing to arrange: the first look lays them out in item order.
  if (d.places.kept) LayOutIcons(d);
  d.top = 0;
}

const std::vector<std::vector<uint32_t>>& IconRows(CnrData& d) {
  KeepIconPlaces(d);
  IconIndex& ix = d.icons;
  if (ix.valid && ix.storeVersion == d.store.version() && ix.placeVersion == d.placeVersion) {
    return ix.rows;
  }
  ix.rows.clear();
  ix.perColumn.clear();
  ix.minX = 0;
  ix.maxX = -1;
  for (uint32_t n = d.store.FirstChild(Store::kRoot); n; n = d.store.Next(n)) {
    const IconPlace& node = d.places.at[n];
    const size_t y = static_cast<size_t>(std::max(0, node.y));
    if (ix.rows.size() <= y) ix.rows.resize(y + 1);
    ix.rows[y].push_back(n);
    const size_t x = static_cast<size_t>(std::max(0, node.x));
    if (ix.perColumn.size() <= x) ix.perColumn.resize(x + 1);
    ++ix.perColumn[x];
    ix.minX = ix.maxX < 0 ? node.x : std::min(ix.minX, node.x);
    ix.maxX = std::max(ix.maxX, node.x);
  }
  ix.storeVersion = d.store.version();
  ix.placeVersion = d.placeVersion;
  ix.valid = true;
  return ix.rows;
}

}  // namespace plat::cnr
