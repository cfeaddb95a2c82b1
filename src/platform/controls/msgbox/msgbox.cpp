// The message box (WinMessageBox) and the alarm (WinAlarm).
//
// A box is a top-level overlay window centred on the screen, owned by the calling thread, which
// runs a modal loop until a button is chosen; other threads' windows go on working meanwhile.
// The box takes the focus while open, only on loan (the window that had it is not left by the
// user, so an edit in it goes on), and gives it back to the window that had it.
//
// Keys: Enter or Space choose the focused button, Esc chooses Cancel (or the only button), and so
// does a frame's close key (Alt+F4, Ctrl+W); a button's first letter chooses it, Left/Right/Tab
// move between buttons, Ctrl+arrows move a movable box by one cell. Mouse: a click on a button
// chooses it (press and release on it); a movable box is dragged by its title row.
#include <algorithm>
#include <memory>
#include <string>

#include "controls/controls.h"
#include "controls/frame/frame.h"
#include "controls/msgbox/msgbox_layout.h"
#include "controls/msgbox/open_boxes.h"
#include "core/control_class.h"
#include "core/control_hooks.h"
#include "core/focus_loan.h"
#include "core/geometry.h"
#include "core/hints.h"
#include "core/input_line.h"
#include "core/last_error.h"
#include "core/paint_scope.h"
#include "display/display.h"

namespace plat {

namespace {

constexpr PCSZ kMessageBoxClass = "PlatformMessageBox";

// What the modal loop waits for. Shared by the box window and WinMessageBox, so that it
// survives the window if someone else destroys it.
struct Outcome {
  bool done = false;
  ULONG result = MBID_ERROR;
};

// The box's keys in the hint row, by its buttons: Esc only where it chooses one.
constexpr hints::Hint kOneButtonHints[] = {
    {"Enter", "Choose", VK_NEWLINE},
    {"Esc", "Close", VK_ESC},
};
constexpr hints::Hint kChoiceHints[] = {
    {"Enter", "Choose", VK_NEWLINE},
    {"Tab", "Next button", VK_TAB},
    {"Esc", "Cancel", VK_ESC},
};

hints::HintSet ButtonsHints(ULONG style) {
  const std::vector<MsgBoxButton> buttons = ButtonsForStyle(style);
  if (buttons.size() <= 1) return kOneButtonHints;
  const hints::HintSet choice(kChoiceHints);
  return EscapeButton(buttons) >= 0 ? choice : choice.first(2);
}

struct BoxData : ControlData {
  std::string caption;
  ULONG style = 0;
  MsgBoxLayout layout;
  std::shared_ptr<Outcome> outcome;
  int focused = 0;        // button with the keyboard focus
  int pressed = -1;       // button the mouse went down on, until it comes up
  bool dragging = false;  // the title is being dragged
  LONG anchorX = 0;       // where in the box the drag took hold (window pixels)
  LONG anchorY = 0;
};

bool Movable(const BoxData& d) { return (d.style & MB_MOVEABLE) != 0; }

void Choose(HWND hwnd, BoxData* d, int index) {
  if (index < 0 || index >= static_cast<int>(d->layout.buttons.size())) return;
  d->outcome->result = d->layout.buttons[static_cast<size_t>(index)].id;
  d->outcome->done = true;
  if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

void MoveBy(HWND hwnd, LONG dx, LONG dy) {
  if (dx == 0 && dy == 0) return;
  SWP swp{};
  if (!WinQueryWindowPos(hwnd, &swp)) return;
  WinSetWindowPos(hwnd, NULLHANDLE, swp.x + dx, swp.y + dy, 0, 0, SWP_MOVE);
}

// A smaller screen must not hide the box: it moves onto the screen as far as it must.
void KeepBoxOnScreen(HWND hwnd) {
  const CellRect now = WindowScreenCells(hwnd);
  const CellRect kept = KeepOnScreen(now, ScreenCols(), WorkRows());
  if (kept.col == now.col && kept.row == now.row) return;
  LONG x = 0;
  LONG y = 0;
  CellToPixel(HWND_DESKTOP, kept.col, kept.row + kept.rows - 1, &x, &y);
  WinSetWindowPos(hwnd, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
}

int ButtonAt(const BoxData& d, int col, int row) {
  if (row != d.layout.buttonsRow) return -1;
  for (size_t i = 0; i < d.layout.buttons.size(); ++i) {
    if (col >= d.layout.buttonCols[i] && col < d.layout.buttonCols[i] + d.layout.buttonWidths[i]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Paint(HWND hwnd, const BoxData& d) {
  PaintScope ps(hwnd);
  if (!ps.ok()) return;
  Surface& s = ps.surface();
  const int cols = s.cols();
  const int rows = s.rows();
  s.Fill(Cell{U' ', Role::Dialog, kAttrNone});
  s.cursorCol = s.cursorRow = -1;
  if (cols <= 0 || rows <= 0) return;

  s.FillRect(0, 0, cols, 1, Cell{U' ', Role::TitleActive, kAttrNone});
  const int captionCells = std::min(TextCells(d.caption), std::max(cols - 2, 0));
  DrawText(s, (cols - captionCells) / 2, 0, d.caption, Role::TitleActive, cols - 2);
  for (int r = 1; r < rows - 1; ++r) {
    s.Put(0, r, U'│', Role::Dialog);
    s.Put(cols - 1, r, U'│', Role::Dialog);
  }
  if (rows > 1) {
    for (int c = 1; c < cols - 1; ++c) s.Put(c, rows - 1, U'─', Role::Dialog);
    s.Put(0, rows - 1, U'└', Role::Dialog);
    s.Put(cols - 1, rows - 1, U'┘', Role::Dialog);
  }
  for (size_t i = 0; i < d.layout.lines.size(); ++i) {
    DrawText(s, 2, 2 + static_cast<int>(i), d.layout.lines[i], Role::Dialog, d.layout.textCols);
  }
  for (size_t i = 0; i < d.layout.buttons.size(); ++i) {
    const Role role = static_cast<int>(i) == d.focused ? Role::ButtonFocus : Role::Button;
    const std::string label = std::string("[ ~") + d.layout.buttons[i].label + " ]";
    DrawMenuText(s, d.layout.buttonCols[i], d.layout.buttonsRow, label, role,
                 d.layout.buttonWidths[i]);
  }
}

MRESULT OnChar(HWND hwnd, BoxData* d, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = CHARMSG_FS(mp1);
  const USHORT vk = CHARMSG_VKEY(mp1);
  const auto ch = static_cast<char32_t>(CHARMSG_CHR(mp2));
  if (fs & KC_KEYUP) return MRFROMLONG(TRUE);
  // A close key (Alt+F4, Ctrl+W) meant for the window below closes the box first, as Esc does,
  // so that the next one reaches the window.
  if (frame::FrameKeyCommand(fs, vk, ch) == SC_CLOSE) {
    Choose(hwnd, d, EscapeButton(d->layout.buttons));
    return MRFROMLONG(TRUE);
  }
  const int count = static_cast<int>(d->layout.buttons.size());
  if (fs & KC_VIRTUALKEY) {
    const bool move = (fs & KC_CTRL) && Movable(*d);
    switch (vk) {
      case VK_ENTER:
      case VK_NEWLINE:
      case VK_SPACE:
        Choose(hwnd, d, d->focused);
        return MRFROMLONG(TRUE);
      case VK_ESC:
        Choose(hwnd, d, EscapeButton(d->layout.buttons));
        return MRFROMLONG(TRUE);
      case VK_LEFT:
      case VK_BACKTAB:
        if (move && vk == VK_LEFT) {
          MoveBy(hwnd, -kCellW, 0);
        } else {
          d->focused = (d->focused + count - 1) % count;
        }
        break;
      case VK_RIGHT:
      case VK_TAB:
        if (move && vk == VK_RIGHT) {
          MoveBy(hwnd, kCellW, 0);
        } else {
          d->focused = (d->focused + 1) % count;
        }
        break;
      case VK_UP:
        if (move) MoveBy(hwnd, 0, kCellH);
        break;
      case VK_DOWN:
        if (move) MoveBy(hwnd, 0, -kCellH);
        break;
      default:
        break;
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
  }
  if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT))) {
    const char32_t lower = (ch >= U'A' && ch <= U'Z') ? ch + 32 : ch;
    if (lower == U' ') Choose(hwnd, d, d->focused);
    for (int i = 0; i < count; ++i) {
      if (d->layout.buttons[static_cast<size_t>(i)].key == lower) Choose(hwnd, d, i);
    }
  }
  return MRFROMLONG(TRUE);  // the box is modal: no key goes past it
}

MRESULT OnMouse(HWND hwnd, BoxData* d, ULONG msg, MPARAM mp1) {
  const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
  const auto y = static_cast<SHORT>(SHORT2FROMMP(mp1));
  int col = 0;
  int row = 0;
  PixelToCell(hwnd, x, y, &col, &row);
  switch (msg) {
    case WM_BUTTON1DOWN:
      WinSetFocus(HWND_DESKTOP, hwnd);
      if (row == 0 && Movable(*d)) {
        d->dragging = true;
        d->anchorX = x;
        d->anchorY = y;
        WinSetCapture(HWND_DESKTOP, hwnd);
      } else if ((d->pressed = ButtonAt(*d, col, row)) >= 0) {
        d->focused = d->pressed;
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_MOUSEMOVE:
      if (!d->dragging) return WinDefWindowProc(hwnd, msg, mp1, MPVOID);
      MoveBy(hwnd, x - d->anchorX, y - d->anchorY);
      break;
    case WM_BUTTON1UP: {
      const int pressed = d->pressed;
      d->pressed = -1;
      d->dragging = false;
      if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
      if (pressed >= 0 && ButtonAt(*d, col, row) == pressed) Choose(hwnd, d, pressed);
      break;
    }
    default:
      break;
  }
  return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY MessageBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  BoxData* d = GetControl<BoxData>(hwnd);
  if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, *d);
      return MRFROMLONG(0);
    case WM_CHAR:
      return OnChar(hwnd, d, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_MOUSEMOVE:
      return OnMouse(hwnd, d, msg, mp1);
    case WM_CLOSE:
      Choose(hwnd, d, EscapeButton(d->layout.buttons));
      return MRFROMLONG(0);
    case WM_SETFOCUS:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(0);
    case WM_TERMSIZE:
      KeepBoxOnScreen(hwnd);
      return MRFROMLONG(0);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// A vanished terminal closes the open boxes before the frames, so that each answers as Esc would
// while its owner still stands.
void CloseOpenBoxesFirst(std::vector<HWND>& closeFirst) {
  for (const MessageBoxInfo& box : OpenMessageBoxes()) closeFirst.push_back(box.hwnd);
}

}  // namespace

void RegisterMessageBoxClass() {
  RegisterSystemClass(kMessageBoxClass, MessageBoxWndProc, CS_SAVEBITS, 0);
  OnTerminalGone(CloseOpenBoxesFirst);
}

}  // namespace plat

extern "C" ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                               ULONG idWindow, ULONG flStyle) {
  using namespace plat;
  (void)hwndParent;  // a box always lies on the desktop, above everything
  if (FailpointHit("WinMessageBox")) return MBID_ERROR;
  const std::string text = pszText ? pszText : "";
  const std::string caption = pszCaption ? pszCaption : "";
  const int screenCols = ScreenCols();
  const int screenRows = WorkRows();  // the hint row stays free
  auto data = std::make_unique<BoxData>();
  data->caption = caption;
  data->style = flStyle;
  data->layout = LayOutMessageBox(caption, text, flStyle, screenCols, screenRows);
  data->focused = DefaultButton(flStyle, data->layout.buttons.size());
  data->outcome = std::make_shared<Outcome>();
  const std::shared_ptr<Outcome> outcome = data->outcome;

  const int col = std::max((screenCols - data->layout.cols) / 2, 0);
  const int row = std::max((screenRows - data->layout.rows) / 2, 0);
  LONG x = 0;
  LONG y = 0;
  CellToPixel(HWND_DESKTOP, col, row + data->layout.rows - 1, &x, &y);

  const HWND previousFocus = WinQueryFocus(HWND_DESKTOP);
  // Fails, with its error left, on a thread without a message queue.
  const HWND hwnd = WinCreateWindow(HWND_DESKTOP, kMessageBoxClass, caption.c_str(), 0, x, y,
                                    data->layout.cols * kCellW, data->layout.rows * kCellH,
                                    hwndOwner == HWND_DESKTOP ? NULLHANDLE : hwndOwner, HWND_TOP,
                                    idWindow, nullptr, nullptr);
  if (hwnd == NULLHANDLE) return MBID_ERROR;
  const HAB hab = WinQueryAnchorBlock(hwnd);
  SetControlData(hwnd, std::move(data));
  SetOverlay(hwnd, true);
  SetFocusBorrower(hwnd);  // the window it takes the focus from keeps what it was doing
  hints::SetWindowHints(hwnd, ButtonsHints(flStyle));
  AddOpenMessageBox(MessageBoxInfo{hwnd, caption, text, flStyle});
  WinShowWindow(hwnd, TRUE);
  WinSetFocus(HWND_DESKTOP, hwnd);

  RunModalLoop(hab, [&] { return outcome->done || !WinIsWindow(hab, hwnd); });

  RemoveOpenMessageBox(hwnd);
  const bool hadFocus = WinQueryFocus(HWND_DESKTOP) == hwnd;
  WinDestroyWindow(hwnd);
  if (hadFocus) {
    // Back to the window that had the focus; when that is gone (a box under this one, closed
    // meanwhile), to the window that lent it.
    const HWND back = WinIsWindow(hab, previousFocus) ? previousFocus : FocusLender();
    if (back != NULLHANDLE) WinSetFocus(HWND_DESKTOP, back);
  }
  // A box raised outside any window procedure (a worker's report) has no message loop to come
  // back to: the key that answered it is handled now, so the next input event may go.
  core::PassInputOnOutsideProcs();
  return outcome->done ? outcome->result : MBID_ERROR;
}

extern "C" BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType) {
  (void)hwndDesktop;
  if (plat::FailpointHit("WinAlarm")) return FALSE;
  plat::display::Alarm(rgfType);
  return TRUE;
}
