// The container control (WC_CONTAINER). Shared among the container's own sources only:
//   container.cpp          the window procedure and the record messages (CM_*RECORD*)
//   container_info.cpp     CNRINFO and the detail-view columns (CM_*CNRINFO, CM_*FIELDINFO)
//   container_layout.cpp   where records lie in each view: rows, columns, icons, hit tests
//   container_paint.cpp    drawing of the views, the title and the emphasis
//   container_glyphs.cpp   icon glyphs and line characters (UTF-8 or ASCII)
//   container_input.cpp    keyboard and mouse, and the notifications they send
//   container_edit.cpp     direct editing through an edit field child (CID_MLE)
//   container_find.*       find as you type
//   container_store.*      the records one container holds (nodes over shared records)
//   container_record.*     allocation and lifetime of records and columns
//   container_lease.*      the record lease for threads that query records
//
// Ownership: a CnrData belongs to its window and is touched only on the window's thread (other
// threads reach it through WinSendMsg, which the core serves on that thread). A notification
// sent to the owner may re-enter the container or destroy it: code that sends one fetches the
// CnrData again afterwards (Data(hwnd)) and never keeps pointers into it across the send.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/container/container_record.h"
#include "controls/container/container_rows.h"
#include "controls/container/container_store.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/control_class.h"
#include "desk_values.h"
#include "pmapi.h"

namespace plat::cnr {

enum class View { Icon, Name, Text, Tree, Detail };
View ViewOf(ULONG flWindowAttr);
inline bool Flowed(ULONG fl) { return (fl & CV_FLOW) != 0; }

// Sizes of the views, in cells.
constexpr int kIconSlotCols = 16;  // one icon-view place: the glyph above, the name below
constexpr int kIconSlotRows = 2;
constexpr int kTreeIndent = 3;    // per level: a line, a marker or blanks
constexpr int kPaneStepCols = 4;  // details view: a key or a wheel notch scrolls a pane so far

// What a cell of the container shows, for the mouse.
enum class Part { None, Text, Icon, Marker, Heading, Title, SplitBar };
struct Hit {
  uint32_t node = 0;
  Part part = Part::None;
  PFIELDINFO field = nullptr;  // details view: the column
};

// The place of the area that shows records, in window cells (row 0 at the top).
struct Body {
  int col = 0;
  int row = 0;
  int cols = 0;
  int rows = 0;
};

// The list of the records a list-like view shows, one per row (name, text and details views:
// the top level; tree view: every record whose parents are all expanded). Insertions and
// removals change it in place (NoteInserted, NoteRemoving); a sort, an expansion or a change of
// view has it built again at the next look.
struct RowIndex {
  RowList rows;
  uint64_t storeVersion = 0;   // current for this store version ...
  uint64_t layoutVersion = 0;  // ... and this expansion/view state
  bool valid = false;
};

// The icon view's top-level records by grid row, kept lazily like the row index, so that a
// frame and a hit test look at the visible grid rows only. Insertions (PlaceIcons) and removals
// (NoteRemoving) change it in place.
struct IconIndex {
  std::vector<std::vector<uint32_t>> rows;
  std::vector<uint32_t> perColumn;  // records in each grid column, for minX and maxX
  int minX = 0;                     // the leftmost and rightmost grid column in use
  int maxX = -1;
  uint64_t storeVersion = 0;
  uint64_t placeVersion = 0;
  bool valid = false;
};

// Where one top-level record lies in the icon view, in grid places from the workspace's top left.
struct IconPlace {
  int32_t x = 0;
  int32_t y = 0;
};

// The icon view's places by node number, kept apart from the nodes: a container that is never
// shown in the icon view has no use for them, and they would be 8 bytes of every record. They
// are kept from the first time that view needs them (an insertion, a paint, a hit test or a key
// while it is the view) for the container's life, so that switching away and back finds every
// record where it was; at that first time the top level is laid out in item order, as CM_ARRANGE
// does. Until then insertions and CM_ARRANGE place nothing. Emptied outside the icon view, the
// container keeps none again.
struct IconPlaces {
  std::vector<IconPlace> at;  // by node number; an entry is current for top-level nodes only
  bool kept = false;
};

// The scroll bars the view shows: a vertical one in the window's last column beside the body
// when there are more rows (or icon grid rows) than fit, a horizontal one in its last row when a
// flowed view's columns do not all fit, or in the details view one under each pane whose
// columns are wider than the pane. Worked out again only when what they depend on changed: the
// records, the layout, the window's size, (flowed views) the first column shown, (details view)
// the first row shown, the split bar and each paint (the names in sight may have new texts).
struct Bars {
  bool vert = false;
  bool horz = false;              // the body's last row holds a bar
  bool pane[2] = {false, false};  // details view: which panes have theirs there
  uint64_t storeVersion = 0;
  uint64_t layoutVersion = 0;
  uint64_t placeVersion = 0;
  uint64_t frame = 0;
  ULONG attr = 0;
  size_t fields = 0;
  int cols = -1;
  int rows = -1;
  int left = -1;
  int top = -1;
  LONG splitX = 0;
  PFIELDINFO splitField = nullptr;
};

// A thumb being dragged: which bar (a details pane's: its pane), and how far from the thumb's
// start it was grabbed. The container holds the mouse capture meanwhile.
struct BarDrag {
  bool active = false;
  bool vertical = true;
  int pane = -1;
  int grab = 0;
};

struct EditState {
  HWND mle = NULLHANDLE;
  RecordHeader* rec = nullptr;  // held (Retain) while the edit is open
  PFIELDINFO field = nullptr;
  bool ending = false;  // CN_REALLOCPSZ / CN_ENDEDIT are being sent
};

// Find as you type: what was typed since the last pause, a cursor key or a click.
struct FindState {
  std::string typed;                             // UTF-8, as typed
  std::chrono::steady_clock::time_point last{};  // its last key, on the desktop's clock
  bool noted = false;                            // the hint row shows it (SetHintNote)
};

struct CnrData final : ControlData {
  explicit CnrData(HWND h, ULONG st);
  ~CnrData() override;

  HWND hwnd;
  ULONG style;  // CCS_* bits
  Store store;
  CNRINFO info{};                  // pszCnrTitle is the caller's pointer, read again at every paint
  std::vector<PFIELDINFO> fields;  // the detail-view columns in display order

  bool focused = false;
  bool sourceOnSelf = false;  // source emphasis on the container as a whole
  uint32_t cursor = 0;        // the cursored record's node, 0 for none
  uint32_t anchor = 0;        // where a Shift-extended selection started
  size_t selected = 0;        // how many records have CRA_SELECTED
  // Every node that has CRA_SELECTED, and maybe some that lost it since (checked on use), so
  // that clearing a selection costs what was selected, not the whole tree.
  std::vector<uint32_t> selectedNodes;
  size_t sourced = 0;  // ... CRA_SOURCE

  // Continuation of the last emphasis walk (CM_QUERYRECORDEMPHASIS): the record returned,
  // which match it was, for which attribute and state version.
  struct {
    uint32_t node = 0;
    size_t ordinal = 0;
    ULONG attr = 0;
    uint64_t version = 0;
  } walk;
  uint64_t emphasisVersion = 1;  // bumped by every emphasis change

  // Layout state.
  uint64_t layoutVersion = 1;  // bumped by view changes and tree expansion
  RowIndex index;
  int top = 0;               // first row shown (list views, details, tree) or first icon row
  int left = 0;              // first flowed column shown, or icon columns scrolled
  int paneLeft[2] = {0, 0};  // details view: each pane's sideways scroll, in cells
  // A drag of the split bar with the mouse (the container holds the capture meanwhile): where
  // the bar was when it began, for Esc.
  struct {
    bool on = false;
    LONG startX = 0;
  } splitDrag;
  IconPlaces places;
  int iconNextX = 0;  // the next free place of the icon grid (while places are kept)
  int iconNextY = 0;
  uint64_t placeVersion = 1;  // bumped when icon places are laid out again
  IconIndex icons;
  Bars bars;
  BarDrag drag;
  // Counts the paints: the details view's bars measure the names in sight again at each one
  // (their texts may have changed without any version).
  uint64_t frame = 0;

  EditState edit;
  FindState find;
  // The nodes the current CM_INSERTRECORD added; kept so that its memory serves every batch.
  std::vector<uint32_t> inserted;
};

// ---------------------------------------------------------------- container.cpp
MRESULT EXPENTRY ContainerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------- container_shared.cpp
CnrData* Data(HWND hwnd);
// Sends a notification to the owner: WM_CONTROL, MPFROM2SHORT(id, code), mp2.
MRESULT Notify(HWND hwnd, USHORT code, PVOID data);
void Redraw(CnrData& d);

// ---------------------------------------------------------------- container_emphasis.cpp
// Sets or clears CRA_ bits of a node (keeps counts, the cursor and single selection right).
void SetEmphasis(CnrData& d, uint32_t node, ULONG attrs, bool on);
// Takes CRA_SELECTED from every record but `keep` (0: from all).
void ClearSelected(CnrData& d, uint32_t keep);

// ---------------------------------------------------------------- container_info.cpp
MRESULT InfoMessage(CnrData& d, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);
// The column's value of a record as text (strings, numbers, dates, times).
std::string FieldText(const FIELDINFO& f, PRECORDCORE rec);
// Width of a column in cells.
int FieldCols(const FIELDINFO& f);

// ---------------------------------------------------------------- container_layout.cpp
View CurrentView(const CnrData& d);
int TitleRows(const CnrData& d);
int HeadingRows(const CnrData& d);
// The body leaves out the scroll bars' column and row.
Body BodyOf(CnrData& d);
// The scroll bars the view shows now.
const Bars& BarsOf(CnrData& d);
// What each bar shows: rows (or icon grid rows) down, flowed columns across. The counts are
// the ones the view keeps (the row index, the icon index), so a bar costs the same for any
// number of records; the horizontal one measures only the columns shown.
scroll::Extent VertExtent(CnrData& d);
scroll::Extent HorzExtent(CnrData& d);
// Details view: what a pane's bar shows, the cells its columns take, those in sight and those
// scrolled out on the left.
scroll::Extent PaneExtent(CnrData& d, int pane);
// Where the bars lie: a cell of one of them, as the bar (vertical or not; the details pane it
// lies under, or -1), the cell within the bar and the bar's length. False when (col, row) is
// not on a bar.
struct BarPlace {
  bool vertical = true;
  int cell = 0;
  int cells = 0;
  int pane = -1;
};
bool BarAt(CnrData& d, int col, int row, BarPlace* out);
// The rows of a list-like view, built again when a sort or the expansion changed them.
const RowList& Rows(CnrData& d);
// The rows as a fresh walk of the tree finds them (what Rows must equal).
std::vector<uint32_t> FreshRows(CnrData& d);
// Keeps the row index and the icon index current through changes of the records: records
// inserted below `parent` (after a sort of their level when `sorted`), `before` the store
// version before the insertion; a record about to be removed with everything below it.
void NoteInserted(CnrData& d, uint32_t parent, const std::vector<uint32_t>& added, bool sorted,
                  uint64_t before);
void NoteRemoving(CnrData& d, uint32_t node);
// After the removals noted: the indexes that followed them are current again.
void NoteRemoved(CnrData& d, uint64_t before);
// Row of a node in Rows(), or -1 when it is not shown there.
int RowOf(CnrData& d, uint32_t node);
// True when the node's parents are all expanded (tree view) or it is top level.
bool Shown(const CnrData& d, uint32_t node);
// The record's text as the current view shows it.
std::string_view TextOf(const CnrData& d, PRECORDCORE rec);
// Flowed views: how many rows per column.
int FlowRows(CnrData& d);
// Hit test of a window cell.
Hit HitTest(CnrData& d, int col, int row);
// The cells where a record's text is drawn (window cells), for the edit field and the pointer;
// false when the record is not visible. In the details view `field` picks the column.
bool TextRect(CnrData& d, uint32_t node, PFIELDINFO field, CellRect* out);
// Details view. Each pane (the one left of the split bar, or the only one; and the one right of
// it) holds its columns side by side, a cell between two, and shows a window of them that
// scrolls sideways by cells. The last column of a split left pane is as wide as the rest of the
// pane or as the widest of its values in sight, whichever is more, so that a long name can be
// scrolled to; the others are FieldCols wide.
struct ColumnPlace {
  PFIELDINFO field;
  int pane;  // 0: left of the split bar (or the only pane), 1: right of it
  int col;   // first cell (DetailColumns: of the window; DetailLayout: of the pane's content)
  int cols;  // width in cells (DetailColumns: the part in sight)
};
struct DetailPane {
  int col = 0;      // first window cell
  int cols = 0;     // cells in sight
  int content = 0;  // cells its columns take
  int scroll = 0;   // cells of the content scrolled out on the left (within the content)
};
struct DetailLayout {
  std::vector<ColumnPlace> columns;  // in content cells of their pane
  DetailPane panes[2];
  int paneCount = 1;
  int splitCol = -1;  // the split bar's window cell, or -1
};
DetailLayout LayDetails(CnrData& d);
// The columns as they lie in the window now (each pane's scroll applied, cut to what is in
// sight, columns out of sight left out). *splitCol receives the split bar's cell, or -1.
std::vector<ColumnPlace> DetailColumns(CnrData& d, int* splitCol);
// The split bar's cells: at least one for each pane (the window's width permitting).
int ClampSplitCol(CnrData& d, int col);
// Scrolls so that the node is visible.
void ScrollTo(CnrData& d, uint32_t node);
// Keeps the scroll positions inside the content.
void ClampScroll(CnrData& d);
// Places new top-level records on the next free places of the icon grid; `before` is the store
// version before they were inserted (the icon index then grows in place).
void PlaceIcons(CnrData& d, const std::vector<uint32_t>& nodes, uint64_t before);
// The icon view's records by grid row.
const std::vector<std::vector<uint32_t>>& IconRows(CnrData& d);
// Icon view: where a top-level record lies (the places are kept from this call on).
const IconPlace& PlaceOf(CnrData& d, uint32_t node);
// After all records went: outside the icon view there are no places left to keep, and the
// memory goes back.
void ForgetIconPlaces(CnrData& d);
// Whether the container keeps icon places yet (for tests: a container never shown in the icon
// view keeps none).
bool KeepsIconPlaces(const CnrData& d);
// Lays all top-level records out again in item order (CM_ARRANGE).
void Arrange(CnrData& d);
// Icon view: how many places per grid row.
int IconsPerRow(const CnrData& d);
// Tree view: the left cell of a row's marker.
int TreeIndentCols(const CnrData& d, uint32_t node);

// ---------------------------------------------------------------- container_paint.cpp
void Paint(HWND hwnd, CnrData& d);

// ---------------------------------------------------------------- container_glyphs.cpp
// True when the terminal's character set is UTF-8 (asked once).
bool Utf8Glyphs();
// Fixes the glyph set: 1 UTF-8, 0 ASCII, -1 back to the locale's (for tests' golden screens).
void SetGlyphSet(int utf8);
struct Glyph {
  std::string_view text;  // one or two cells
  Role role;
};
Glyph IconGlyph(HPOINTER hptr);
struct LineChars {
  std::string_view vert, tee, elbow, horz, expanded, collapsed;
};
const LineChars& Lines();

// ---------------------------------------------------------------- container_input.cpp
MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT OnButton(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OnWheel(HWND hwnd, MPARAM mp1, MPARAM mp2);
// The pointer moving: a scroll bar's thumb or the split bar follows it while dragged.
MRESULT OnMouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2);
// Expands or collapses a record (CRA_EXPANDED), with CN_EXPANDTREE / CN_COLLAPSETREE.
void SetExpanded(HWND hwnd, uint32_t node, bool expand);

// ---------------------------------------------------------------- container_find.cpp
// Find as you type (see container_find.h). A search is on while its last key is less than
// kFindPause old.
bool Finding(const CnrData& d);
// A printable character typed: appended to the search (a new one after a pause) and the record
// the cursor should go to returned, 0 when none begins with what was typed. *used is false for a
// key that keeps its own meaning here (Space, and + and - in the tree view, at the start of a
// search).
uint32_t FindTyped(CnrData& d, char32_t ch, bool* used);
// Backspace: the search loses its last character (as drawn: a letter with its accents); false
// when no search is on, so the key keeps its meaning.
bool FindBackspace(CnrData& d);
// Any other key, a click or the focus leaving: the next character starts a new search.
void EndFind(CnrData& d);
// Takes the search off the hint row once its pause has passed (each paint asks).
void RefreshFindNote(CnrData& d);

// ---------------------------------------------------------------- container_edit.cpp
// Opens the edit field over the record's text (in the details view over `field`'s cell).
BOOL OpenEdit(HWND hwnd, uint32_t node, PFIELDINFO field);
// Ends the edit: `keep` sends CN_REALLOCPSZ and CN_ENDEDIT, else it is cancelled silently.
BOOL CloseEdit(HWND hwnd, bool keep);
// The edit field's notifications (WM_CONTROL from CID_MLE).
void OnEditNotify(HWND hwnd, USHORT code);
// The record is going away from this container: an edit of it is cancelled.
void ForgetEditOf(CnrData& d, RecordHeader* h);

}  // namespace plat::cnr
