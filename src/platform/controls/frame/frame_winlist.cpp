// The window list: an overlay listing every shown frame made with FCF_TASKLIST, by title, from
// which the user switches to a frame (Enter, or a click on its line), closes one (Delete, or a
// click on its "[x]") or all of them (Ctrl+Q). Esc, F9 or a click outside closes the list. One list
// is open at a time; while it is open it holds the capture, so every key and click comes to it.
#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "controls/box.h"
#include "controls/frame/frame.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/control_class.h"
#include "core/geometry.h"
#include "core/paint_scope.h"
#include "desk_values.h"
#include "display/surface.h"
#include "display/text_fit.h"

namespace plat::frame {
namespace {

constexpr PCSZ kWindowListClass = "#WindowList";
constexpr const char* kCaption[] = {" Window list "};
// The keys in the bottom border: the longest that fits whole, or none. The list is made wide
// enough for the second (kWidthHint) where the screen allows; the first shows where it is wider.
constexpr const char* kHints[] = {" Enter switch, Del close, Ctrl+Q all, Esc ",
                                  " Enter switch, Del close, Esc ", " Enter, Del, Esc ", " Esc "};
constexpr const char* kWidthHint = kHints[1];
constexpr int kCloseCols = 3;  // "[x]" at the end of each line
constexpr int kMinCols = 30;
// Caption and hint go into the top and bottom borders, after a corner and a line cell and before
// the same at the other end.
constexpr int kBorderTextCol = 2;

struct ListData : ControlData {
  std::vector<HWND> frames;
  std::vector<std::string> titles;
  int sel = 0;
  int top = 0;      // first entry shown
  int visible = 0;  // entries that fit
  // A thumb of the scroll bar (the right border, when there are more frames than rows) being
  // dragged, and how far from its start it was grabbed.
  bool dragging = false;
  int grab = 0;
};

ListData* ListOf(HWND list) { return GetControl<ListData>(list); }

scroll::Extent ExtentOf(const ListData& d) {
  return {static_cast<int64_t>(d.frames.size()), d.visible, d.top};
}

void ScrollToSelection(ListData& d) {
  d.sel = std::clamp(d.sel, 0, std::max(0, static_cast<int>(d.frames.size()) - 1));
  if (d.sel < d.top) d.top = d.sel;
  if (d.visible > 0 && d.sel >= d.top + d.visible) d.top = d.sel - d.visible + 1;
  d.top = static_cast<int>(std::clamp<int64_t>(d.top, 0, scroll::MaxFirst(ExtentOf(d))));
}

// Reads the frames again and fits the window to them. False when none is left.
bool Refresh(HWND list, ListData& d) {
  const HWND selected = d.sel < static_cast<int>(d.frames.size()) ? d.frames[d.sel] : NULLHANDLE;
  d.frames.clear();
  d.titles.clear();
  for (HWND f : TaskListFrames()) {
    if (!WinIsWindowVisible(f)) continue;
    d.frames.push_back(f);
    d.titles.push_back(WindowText(f));
  }
  if (d.frames.empty()) return false;
  auto it = std::find(d.frames.begin(), d.frames.end(), selected);
  if (it != d.frames.end()) d.sel = static_cast<int>(it - d.frames.begin());

  const int screenCols = ScreenCols();
  const int screenRows = WorkRows();  // the hint row stays free
  // Wide enough for the whole hint and each whole title with its "[x]", as the screen allows.
  int need = TextCells(kWidthHint) + 2 * kBorderTextCol;
  for (const std::string& t : d.titles) need = std::max(need, TextCells(t) + kCloseCols + 5);
  CellRect r;
  r.cols = std::clamp(need, kMinCols, std::max(kMinCols, screenCols - 4));
  r.cols = std::min(r.cols, screenCols);
  d.visible = std::max(1, std::min(static_cast<int>(d.frames.size()), screenRows - 4));
  r.rows = std::min(d.visible + 2, screenRows);
  r.col = std::max(0, (screenCols - r.cols) / 2);
  r.row = std::max(0, (screenRows - r.rows) / 2);
  ScrollToSelection(d);
  PlaceFrame(list, r);
  WinInvalidateRect(list, nullptr, FALSE);
  return true;
}

void Dismiss(HWND list) {
  if (OpenWindowListHandle() == list) SetOpenWindowList(NULLHANDLE);
  if (WinQueryCapture(HWND_DESKTOP) == list) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
  WinDestroyWindow(list);
}

// Ends the list and activates the chosen frame (restoring it when minimized).
void SwitchTo(HWND list, HWND target) {
  Dismiss(list);
  if (!WinIsWindow(WinQueryAnchorBlock(target), target)) return;
  if (WinQueryWindowULong(target, QWL_STYLE) & WS_MINIMIZED)
    WinSendMsg(target, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  WinSetFocus(HWND_DESKTOP, target);
}

// After close requests: the list, if it is still there, shows what is left and takes the keys
// again, or goes when nothing is left.
void ShowWhatIsLeft(HWND list) {
  if (!WinIsWindow(WinQueryAnchorBlock(list), list)) return;
  ListData* d = ListOf(list);
  if (!d || !Refresh(list, *d)) {
    Dismiss(list);
    return;
  }
  WinSetCapture(HWND_DESKTOP, list);
}

// Asks the chosen frame to close (its client gets WM_CLOSE) and shows what is left.
void CloseEntry(HWND list, HWND target) {
  // The close may bring up a message box, which must get the keys meanwhile.
  WinSetCapture(HWND_DESKTOP, NULLHANDLE);
  WinSendMsg(target, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  ShowWhatIsLeft(list);
}

// Ctrl+Q: every window gets its close request, and the list shows what is left.
void CloseAll(HWND list) {
  WinSetCapture(HWND_DESKTOP, NULLHANDLE);  // an offer to end the program may need the keys
  CloseAllFrames();
  ShowWhatIsLeft(list);
}

// Draws the first of the texts that fits whole in the border, or none: a border text cut in the
// middle of a word says less than none.
void DrawBorderText(Surface& s, int row, std::span<const char* const> texts, uint8_t attr) {
  const int room = s.cols() - 2 * kBorderTextCol;
  for (const char* text : texts) {
    if (TextCells(text) <= room) {
      DrawText(s, kBorderTextCol, row, text, Role::Menu, room, attr);
      return;
    }
  }
}

void Paint(HWND list) {
  ListData* d = ListOf(list);
  PaintScope paint(list);
  if (!paint.ok() || !d) return;
  Surface& s = paint.surface();
  const int cols = s.cols();
  const int rows = s.rows();
  s.Fill(Cell{U' ', Role::Menu, kAttrNone});
  DrawBox(s, Role::Menu);  // drawn as a menu is
  DrawBorderText(s, 0, kCaption, kAttrBold);
  DrawBorderText(s, rows - 1, kHints, kAttrNone);
  const int inner = cols - 2;
  // On a screen of fewer rows than the box needs, entries never cover the bottom border.
  const int shown = std::min(d->visible, rows - 2);
  for (int i = 0; i < shown && d->top + i < static_cast<int>(d->frames.size()); ++i) {
    const int entry = d->top + i;
    const Role role = entry == d->sel ? Role::MenuHilite : Role::Menu;
    s.FillRect(1, 1 + i, inner, 1, Cell{U' ', role, kAttrNone});
    DrawTitle(s, 2, 1 + i, d->titles[entry], role, std::max(0, inner - kCloseCols - 3));
    for (int k = 0; k < kCloseCols; ++k) s.Put(cols - 2 - kCloseCols + k, 1 + i, U"[x]"[k], role);
  }
  // More frames than rows: the right border becomes the scroll bar.
  if (scroll::Needed(ExtentOf(*d)) && shown > 0)
    scroll::DrawBar(s, cols - 1, 1, shown, true, ExtentOf(*d), Role::Menu);
}

void OnChar(HWND list, MPARAM mp1, MPARAM mp2) {
  ListData* d = ListOf(list);
  const USHORT fs = CHARMSG_FS(mp1);
  if (FrameKeyCommand(fs, CHARMSG_VKEY(mp1), CHARMSG_CHR(mp2)) == kScCloseAll) {
    CloseAll(list);
    return;
  }
  if (!d || (fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) return;
  const int count = static_cast<int>(d->frames.size());
  switch (CHARMSG_VKEY(mp1)) {
    case VK_UP:
      d->sel = d->sel > 0 ? d->sel - 1 : count - 1;
      break;
    case VK_DOWN:
      d->sel = d->sel + 1 < count ? d->sel + 1 : 0;
      break;
    case VK_HOME:
      d->sel = 0;
      break;
    case VK_END:
      d->sel = count - 1;
      break;
    case VK_PAGEUP:
      d->sel -= d->visible;
      break;
    case VK_PAGEDOWN:
      d->sel += d->visible;
      break;
    case VK_ENTER:
    case VK_NEWLINE:
      SwitchTo(list, d->frames[d->sel]);
      return;
    case VK_DELETE:
      CloseEntry(list, d->frames[d->sel]);
      return;
    case VK_ESC:
    case VK_F9:
      Dismiss(list);
      return;
    default:
      return;
  }
  ScrollToSelection(*d);
  WinInvalidateRect(list, nullptr, FALSE);
}

void OnDrag(HWND list, MPARAM mp1) {
  ListData* d = ListOf(list);
  if (!d || !d->dragging) return;
  int col = 0, row = 0;
  MouseCell(list, mp1, &col, &row);
  const int top = static_cast<int>(scroll::DragTo(ExtentOf(*d), d->visible, d->grab, row - 1));
  if (top == d->top) return;
  d->top = top;
  WinInvalidateRect(list, nullptr, FALSE);
}

void OnClick(HWND list, MPARAM mp1) {
  ListData* d = ListOf(list);
  if (!d) return;
  int col = 0, row = 0;
  MouseCell(list, mp1, &col, &row);
  const CellRect at = WindowScreenCells(list);
  if (col < 0 || row < 0 || col >= at.cols || row >= at.rows) {
    Dismiss(list);  // a click outside the list
    return;
  }
  if (col == at.cols - 1 && row >= 1 && row <= d->visible && scroll::Needed(ExtentOf(*d))) {
    // The scroll bar: an arrow steps, the trough pages, the thumb is grabbed (the list holds
    // the capture anyway). The highlight stays where it is.
    const scroll::Extent e = ExtentOf(*d);
    const scroll::Part part = scroll::PartAt(e, d->visible, row - 1);
    if (part == scroll::Part::Thumb) {
      d->dragging = true;
      d->grab = scroll::GrabOffset(e, d->visible, row - 1);
      return;
    }
    d->top = static_cast<int>(scroll::Press(e, part));
    WinInvalidateRect(list, nullptr, FALSE);
    return;
  }
  const int entry = d->top + row - 1;
  if (row < 1 || row > d->visible || entry >= static_cast<int>(d->frames.size())) return;
  d->sel = entry;
  const int closeCol = at.cols - 2 - kCloseCols;
  if (col >= closeCol && col < closeCol + kCloseCols)
    CloseEntry(list, d->frames[entry]);
  else
    SwitchTo(list, d->frames[entry]);
}

MRESULT EXPENTRY WindowListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      SetControlData(hwnd, std::make_unique<ListData>());
      return MRFROMLONG(FALSE);
    case WM_PAINT:
      Paint(hwnd);
      return MRFROMLONG(0);
    case kMsgListRefresh:
    case WM_TERMSIZE:  // laid out again at the centre of the new screen
      if (ListData* d = ListOf(hwnd); d && !Refresh(hwnd, *d)) Dismiss(hwnd);
      return MRFROMLONG(0);
    case WM_CHAR:
      OnChar(hwnd, mp1, mp2);
      return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:  // the second of two quick clicks on the bar's arrow steps again
      OnClick(hwnd, mp1);
      return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
      OnDrag(hwnd, mp1);
      return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
      if (ListData* d = ListOf(hwnd)) d->dragging = false;
      return MRFROMLONG(TRUE);
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
      return MRFROMLONG(TRUE);
    case WM_DESTROY:
      if (OpenWindowListHandle() == hwnd) SetOpenWindowList(NULLHANDLE);
      break;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void WindowListChanged() {
  // Posted: the list may belong to another thread, and it must not change under a caller that
  // is iterating over it.
  if (const HWND list = OpenWindowListHandle(); list != NULLHANDLE)
    WinPostMsg(list, kMsgListRefresh, MPVOID, MPVOID);
}

constexpr hints::Hint kWindowListHints[] = {
    {"Enter", "Switch", VK_NEWLINE}, {"Delete", "Close window", VK_DELETE},
    {"Down", "Next", VK_DOWN},       {"Up", "Previous", VK_UP},
    {"Esc", "Back", VK_ESC},
};

void RegisterWindowListClass() {
  RegisterSystemClass(kWindowListClass, WindowListProc, 0, 0);
  hints::SetClassHints(kWindowListClass, kWindowListHints);
}

void OpenWindowList(HWND from) {
  if (OpenWindowListHandle() != NULLHANDLE) return;
  const HWND list = WinCreateWindow(HWND_DESKTOP, kWindowListClass, "Window list", 0, 0, 0, 0, 0,
                                    NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  if (list == NULLHANDLE) return;
  SetOverlay(list, true);
  ListData* d = ListOf(list);
  if (!d) {
    WinDestroyWindow(list);
    return;
  }
  if (!Refresh(list, *d)) {
    WinDestroyWindow(list);  // nothing to list
    return;
  }
  // Start on the frame the list was opened from.
  if (auto it = std::find(d->frames.begin(), d->frames.end(), from); it != d->frames.end()) {
    d->sel = static_cast<int>(it - d->frames.begin());
    ScrollToSelection(*d);
  }
  SetOpenWindowList(list);
  WinShowWindow(list, TRUE);
  WinSetCapture(HWND_DESKTOP, list);
}

}  // namespace plat::frame
