// The help window: a frame made with the flags of an ordinary window (title, system menu,
// sizing border, minimize and maximize, an entry in the window list) around a client that draws
// the key table laid out for its width. The client lays the text out again on every WM_SIZE and
// keeps the shown rows in one ScrollRows; the frame does everything else a frame does (F6, the
// window list, moving, sizing, closing by Alt+F4 or Ctrl+W). When the text is longer than the
// window, the client's last column (its right margin) is the scroll bar.
#include "controls/help/help.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "controls/controls.h"
#include "controls/help/help_lines.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/control_class.h"
#include "core/geometry.h"
#include "core/input.h"
#include "core/paint_scope.h"
#include "desk_values.h"
#include "display/surface.h"
#include "internal/cells.h"
#include "internal/guarded.h"

namespace plat::help {
namespace {

constexpr ULONG kHelpFrameFlags =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST;
constexpr PCSZ kHelpTitle = "Help: keys and mouse";
// The text keeps a blank column on each side.
constexpr int kMargin = 1;
// The widest the window starts: enough for both columns without much wrapping.
constexpr int kStartCols = 100;

// The one help window of the process. Frames of several threads may ask for it at once:
// `opening` keeps a second one from being made while the first is on its way.
struct OpenHelpState {
  HWND frame = NULLHANDLE;
  bool opening = false;
};
Guarded<OpenHelpState>& HelpState() { return NeverDestroyed<Guarded<OpenHelpState>>(); }

struct HelpData : ControlData {
  HelpText text;
  ScrollRows rows;
  bool dragging = false;  // the scroll bar's thumb is held
  int grab = 0;           // where on the thumb it was grabbed
};

HelpData* Data(HWND client) { return GetControl<HelpData>(client); }

scroll::Extent ExtentOf(const ScrollRows& r) { return {r.total, r.visible, r.first}; }

void ClampFirst(ScrollRows& r) {
  r.first = std::clamp(r.first, 0, std::max(0, r.total - r.visible));
}

void ScrollTo(HWND client, HelpData& d, int first) {
  const int before = d.rows.first;
  d.rows.first = first;
  ClampFirst(d.rows);
  if (d.rows.first != before) WinInvalidateRect(client, nullptr, FALSE);
}

void LayOut(HWND client, HelpData& d, int cols, int rows) {
  d.rows.visible = std::max(0, rows);
  d.text = LayOutHelp(std::max(1, cols - 2 * kMargin));
  // Text longer than the window leaves a blank column before the scroll bar.
  if (static_cast<int>(d.text.lines.size()) > d.rows.visible)
    d.text = LayOutHelp(std::max(1, cols - 2 * kMargin - 1));
  d.rows.total = static_cast<int>(d.text.lines.size());
  ClampFirst(d.rows);
  WinInvalidateRect(client, nullptr, FALSE);
}

void Paint(HWND client) {
  HelpData* d = Data(client);
  PaintScope paint(client);
  if (!paint.ok() || !d) return;
  Surface& s = paint.surface();
  s.Fill(Cell{U' ', Role::Window, kAttrNone});
  const bool bar = scroll::Needed(ExtentOf(d->rows));
  const int room = std::max(0, s.cols() - 2 * kMargin - (bar ? 1 : 0));
  for (int i = 0; i < s.rows() && d->rows.first + i < d->rows.total; ++i) {
    const HelpLine& line = d->text.lines[static_cast<size_t>(d->rows.first + i)];
    if (line.heading) {
      DrawText(s, kMargin, i, line.keys, Role::Heading, room, kAttrBold);
      continue;
    }
    DrawText(s, kMargin, i, line.keys, Role::Window, std::min(room, d->text.doesCol));
    if (room > d->text.doesCol)
      DrawText(s, kMargin + d->text.doesCol, i, line.does, Role::Window, room - d->text.doesCol);
  }
  if (bar && s.cols() > 0)
    scroll::DrawBar(s, s.cols() - 1, 0, s.rows(), true, ExtentOf(d->rows), Role::Window);
}

// A press: on the scroll bar an arrow steps, the trough pages, the thumb is grabbed (with the
// capture, so the drag goes on outside the window); anywhere it takes the focus.
void OnPress(HWND client, MPARAM mp1) {
  WinSetFocus(HWND_DESKTOP, client);
  HelpData* d = Data(client);
  if (!d) return;
  int col = 0, row = 0;
  MouseCell(client, mp1, &col, &row);
  const CellRect at = WindowScreenCells(client);
  const scroll::Extent e = ExtentOf(d->rows);
  if (col != at.cols - 1 || row < 0 || row >= d->rows.visible || !scroll::Needed(e)) return;
  const scroll::Part part = scroll::PartAt(e, d->rows.visible, row);
  if (part == scroll::Part::Thumb) {
    d->dragging = true;
    d->grab = scroll::GrabOffset(e, d->rows.visible, row);
    WinSetCapture(HWND_DESKTOP, client);
    return;
  }
  ScrollTo(client, *d, static_cast<int>(scroll::Press(e, part)));
}

void OnDrag(HWND client, MPARAM mp1) {
  HelpData* d = Data(client);
  if (!d || !d->dragging) return;
  int col = 0, row = 0;
  MouseCell(client, mp1, &col, &row);
  ScrollTo(client, *d,
           static_cast<int>(scroll::DragTo(ExtentOf(d->rows), d->rows.visible, d->grab, row)));
}

void OnRelease(HWND client) {
  HelpData* d = Data(client);
  if (!d || !d->dragging) return;
  d->dragging = false;
  WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

void Close(HWND client) { WinDestroyWindow(WinQueryWindow(client, QW_PARENT)); }

MRESULT OnChar(HWND client, MPARAM mp1, MPARAM mp2) {
  HelpData* d = Data(client);
  const USHORT fs = CHARMSG_FS(mp1);
  const USHORT vk = (fs & KC_VIRTUALKEY) ? CHARMSG_VKEY(mp1) : 0;
  // Alt and Ctrl combinations are the frame's (Alt+Esc, Ctrl+W, ...).
  if (!d || (fs & (KC_KEYUP | KC_ALT | KC_CTRL | KC_PASTED)) || vk == 0)
    return WinDefWindowProc(client, WM_CHAR, mp1, mp2);
  const int page = std::max(1, d->rows.visible - 1);
  switch (vk) {
    case VK_ESC:
    case VK_F1:
      Close(client);
      return MRFROMLONG(TRUE);
    case VK_UP:
      ScrollTo(client, *d, d->rows.first - 1);
      return MRFROMLONG(TRUE);
    case VK_DOWN:
      ScrollTo(client, *d, d->rows.first + 1);
      return MRFROMLONG(TRUE);
    case VK_PAGEUP:
      ScrollTo(client, *d, d->rows.first - page);
      return MRFROMLONG(TRUE);
    case VK_PAGEDOWN:
      ScrollTo(client, *d, d->rows.first + page);
      return MRFROMLONG(TRUE);
    case VK_HOME:
      ScrollTo(client, *d, 0);
      return MRFROMLONG(TRUE);
    case VK_END:
      ScrollTo(client, *d, d->rows.total);
      return MRFROMLONG(TRUE);
    default:
      return WinDefWindowProc(client, WM_CHAR, mp1, mp2);
  }
}

MRESULT EXPENTRY HelpProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      SetControlData(hwnd, std::make_unique<HelpData>());
      return MRFROMLONG(FALSE);
    case WM_SIZE:
      if (HelpData* d = Data(hwnd))
        LayOut(hwnd, *d, SHORT1FROMMP(mp2) / kCellW, SHORT2FROMMP(mp2) / kCellH);
      return MRFROMLONG(0);
    case WM_PAINT:
      Paint(hwnd);
      return MRFROMLONG(0);
    case WM_CHAR:
      return OnChar(hwnd, mp1, mp2);
    case WM_MOUSEWHEEL:
      if (HelpData* d = Data(hwnd))
        ScrollTo(hwnd, *d, d->rows.first - static_cast<SHORT>(SHORT2FROMMP(mp2)) * kWheelNotchRows);
      return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
      OnPress(hwnd, mp1);
      return MRFROMLONG(TRUE);
    case WM_BUTTON2DOWN:
      WinSetFocus(HWND_DESKTOP, hwnd);
      return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
      OnDrag(hwnd, mp1);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
      OnRelease(hwnd);
      return MRFROMLONG(TRUE);
    case WM_CLOSE:
      Close(hwnd);
      return MRFROMLONG(0);
    case WM_DESTROY: {
      const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      HelpState().With([frame](OpenHelpState& s) {
        if (s.frame == frame) s.frame = NULLHANDLE;
      });
      break;
    }
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// An edit field with the focus would end its edit (and rename) when the focus left it.
bool FocusIsInEditField() {
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (focus == NULLHANDLE) return false;
  char name[16] = {};
  WinQueryClassName(focus, sizeof name, name);
  return std::strcmp(name, WC_MLE) == 0;
}

// Where the window starts: centred, as wide as kStartCols and as tall as the screen allows
// with a little of the desktop around it.
CellRect StartRect() {
  const int screenCols = ScreenCols();
  const int screenRows = ScreenRows();
  CellRect r;
  r.cols = std::min(screenCols, std::max(20, std::min(kStartCols, screenCols - 4)));
  r.rows = std::min(screenRows, std::max(5, screenRows - 4));
  r.col = std::max(0, (screenCols - r.cols) / 2);
  r.row = std::max(0, (screenRows - r.rows) / 2);
  return r;
}

// Shows the frame on top, taking the focus unless an edit is going on.
void BringForward(HWND frame, bool show) {
  const bool activate = !FocusIsInEditField();
  if (activate && (WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED))
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | (show ? SWP_SHOW : 0));
  if (activate) WinSetFocus(HWND_DESKTOP, frame);
}

HWND MakeHelpWindow() {
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = kHelpFrameFlags;
  const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, kHelpTitle, 0, 0, 0, 0, 0, NULLHANDLE,
                                     HWND_TOP, 0, &fcd, nullptr);
  if (frame == NULLHANDLE) return NULLHANDLE;
  const HWND client = WinCreateWindow(frame, kHelpClass, nullptr, WS_VISIBLE, 0, 0, 0, 0, frame,
                                      HWND_TOP, FID_CLIENT, nullptr, nullptr);
  if (client == NULLHANDLE) {
    WinDestroyWindow(frame);
    return NULLHANDLE;
  }
  LONG x = 0, y = 0, cx = 0, cy = 0;
  CellRectToPixels(ScreenRows(), StartRect(), &x, &y, &cx, &cy);
  WinSetWindowPos(frame, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
  return frame;
}

}  // namespace

bool IsHelpKey(USHORT fs, USHORT vk) {
  return (fs & KC_VIRTUALKEY) && vk == VK_F1 && !(fs & (KC_KEYUP | KC_ALT | KC_CTRL | KC_PASTED));
}

HWND OpenHelpFrame() {
  return HelpState().With([](OpenHelpState& s) { return s.frame; });
}

ScrollRows HelpScrollRows(HWND client) {
  const HelpData* d = Data(client);
  return d ? d->rows : ScrollRows{};
}

void OpenHelp() {
  struct Claim {
    HWND open = NULLHANDLE;
    bool make = false;
  };
  const Claim claim = HelpState().With([](OpenHelpState& s) {
    if (s.frame != NULLHANDLE) return Claim{s.frame, false};
    if (s.opening) return Claim{};  // another thread is making it
    s.opening = true;
    return Claim{NULLHANDLE, true};
  });
  if (claim.open != NULLHANDLE) {
    BringForward(claim.open, false);
    return;
  }
  if (!claim.make) return;
  const HWND frame = MakeHelpWindow();
  HelpState().With([frame](OpenHelpState& s) {
    s.frame = frame;
    s.opening = false;
  });
  if (frame != NULLHANDLE) BringForward(frame, true);
}

}  // namespace plat::help

namespace plat {

void RegisterHelpClass() { RegisterSystemClass(help::kHelpClass, help::HelpProc, 0, 0); }

}  // namespace plat
