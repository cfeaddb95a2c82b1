// Input: the display thread (or the test desktop) hands over keys, mouse events, pastes and
// screen resizes. Keys, mouse events and pastes wait in the desktop's input line
// (core/input_line.h); when its turn comes, each becomes a WM_CHAR, a mouse message or a paste
// queued as input on the queue of the window that should have it then. A mouse message's position
// is the pointer cell's lower-left corner plus (4, 8) pixels, relative to the receiving window, so
// it maps back to that very cell. Mouse messages go to the capture window; else, while a button is
// held, to the window that got the press (so a quick drag reaches it even before it takes the
// capture); else to the window under the pointer. A press on the hint row (core/hint_row.h) is
// the row's: it gives the key of the hint under it. A paste goes to the edit field with the keys as
// one piece of text (and nowhere else). When the terminal goes away, every window is asked to
// close.
#include <algorithm>

#include "core/core.h"
#include "core/hint_row.h"
#include "core/input_line.h"
#include "core/private_messages.h"
#include "display/display.h"
#include "display/utf8.h"
#include "internal/guarded.h"

namespace plat::core {
namespace {

constexpr LONG kInCellX = kCellW / 2;
constexpr LONG kInCellY = kCellH / 2;

// True when the window's queue took the message (and with it the input turn).
bool QueueInput(HWND hwnd, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr,
                POINTL ptl = POINTL{0, 0}) {
  std::shared_ptr<Queue> q = QueueOf(hwnd);
  return q && q->PostInput(MakeQmsg(hwnd, msg, mp1, mp2, ptl));
}

// The window keys go to: the capture window, else the focus window, else the active one.
HWND KeyTarget() {
  auto d = DesktopState().Lock();
  for (HWND h : {d->capture, d->focus, d->active}) {
    if (FindReal(*d, h)) return h;
  }
  return NULLHANDLE;
}

bool DeliverKey(const InputEvent& ev) {
  const HWND target = KeyTarget();
  if (target == NULLHANDLE) return false;
  USHORT fs = ev.kc;
  if (ev.vk != 0) fs |= KC_VIRTUALKEY;
  if (ev.ch != 0) fs |= KC_CHAR;
  return QueueInput(target, WM_CHAR, MPFROM2SHORT(fs, ev.vk), MPFROMLONG(ev.ch));
}

// Pasted text waiting for the edit field it was pasted into, until the field takes it: the one
// paste that is out (the input line bounds it to kMaxPasteChars characters).
struct PendingPaste {
  HWND hwnd = NULLHANDLE;
  std::string text;
};

Guarded<PendingPaste>& PasteState() { return NeverDestroyed<Guarded<PendingPaste>>(); }

// A paste goes to the edit field that has the keys, as one message; any other window has no
// use for text, and it is dropped.
bool DeliverPaste(const InputEvent& ev) {
  const HWND target = KeyTarget();
  if (target == NULLHANDLE) return false;
  {
    auto d = DesktopState().Lock();
    const Window* w = FindReal(*d, target);
    if (!w || w->className != WC_MLE) return false;
  }
  *PasteState().Lock() = PendingPaste{target, ev.text};
  if (QueueInput(target, kMsgPaste)) return true;
  TakePastedText(target);  // dropped
  return false;
}

ULONG ButtonMessage(const InputEvent& ev) {
  const int b = ev.button >= 1 && ev.button <= 3 ? ev.button : 1;
  const ULONG base = WM_BUTTON1DOWN + static_cast<ULONG>(b - 1) * 3;  // DOWN, UP, DBLCLK
  if (ev.mouse == InputEvent::MouseKind::Up) return base + 1;
  return ev.clicks >= 2 ? base + 2 : base;
}

// A button pressed on a frame that is not active activates it first (not so on an overlay).
void ActivateUnder(HWND hwnd) {
  HWND top = NULLHANDLE;
  {
    auto d = DesktopState().Lock();
    Window* w = FindReal(*d, hwnd);
    if (!w || InOverlay(*d, *w)) return;
    top = TopLevelOf(*d, hwnd);
    if (top == d->active) return;
  }
  if (top != NULLHANDLE) Activate(top);
}

bool DeliverMouse(const InputEvent& raw) {
  const ScreenSize s = CurrentScreen();
  // Whatever a driver reports, the pointer is on the screen: its pixels then fit a mouse
  // message's 16-bit coordinates.
  InputEvent ev = raw;
  ev.col = std::clamp(ev.col, 0, std::max(s.cols - 1, 0));
  ev.row = std::clamp(ev.row, 0, std::max(s.rows - 1, 0));
  POINTL desk{};
  CellToPixelIn(s.rows, ev.col, ev.row, &desk.x, &desk.y);
  desk.x += kInCellX;
  desk.y += kInCellY;
  HWND held = NULLHANDLE;
  {
    auto d = DesktopState().Lock();
    d->pointer = desk;
    d->pointerSet = true;
    if (FindReal(*d, d->capture)) {
      held = d->capture;
    } else if (FindReal(*d, d->pressed)) {
      held = d->pressed;
    }
  }
  // The hint row's presses are its own, whoever holds the capture: each gives a key instead, in
  // the press's place in the line.
  std::optional<InputEvent> key;
  if (hints::TakeMouse(ev, &key)) return key ? DeliverKey(*key) : false;
  const HWND target = held != NULLHANDLE ? held : WindowFromScreenCell(ev.col, ev.row);
  {
    // While a button is held its window keeps the mouse, even before it takes the capture.
    auto d = DesktopState().Lock();
    if (ev.mouse == InputEvent::MouseKind::Down && d->pressed == NULLHANDLE) d->pressed = target;
    if (ev.mouse == InputEvent::MouseKind::Up) d->pressed = NULLHANDLE;
  }
  if (target == NULLHANDLE) return false;
  if (ev.mouse == InputEvent::MouseKind::Down) ActivateUnder(target);

  POINTL rel = desk;
  {
    auto d = DesktopState().Lock();
    if (Window* w = FindReal(*d, target)) {
      LONG ox = 0, oy = 0;
      AbsoluteOrigin(*d, *w, &ox, &oy);
      rel.x -= ox;
      rel.y -= oy;
    }
  }
  const MPARAM pos = MPFROM2SHORT(static_cast<SHORT>(rel.x), static_cast<SHORT>(rel.y));
  const USHORT kc = ev.kc & (KC_SHIFT | KC_CTRL | KC_ALT);
  switch (ev.mouse) {
    case InputEvent::MouseKind::Move:
      return QueueInput(target, WM_MOUSEMOVE, pos, MPFROM2SHORT(0, kc), desk);
    case InputEvent::MouseKind::Wheel:
      return QueueInput(target, WM_MOUSEWHEEL, pos, MPFROM2SHORT(kc, static_cast<SHORT>(ev.wheel)),
                        desk);
    case InputEvent::MouseKind::Down:
    case InputEvent::MouseKind::Up:
      return QueueInput(target, ButtonMessage(ev), pos, MPFROM2SHORT(0, kc), desk);
  }
  return false;
}

// The windows told of a new screen size: the top-level ones, and the overlays shown inside other
// windows (an open menu), which the screen's size limits too.
std::vector<HWND> TermSizeTargets() {
  auto d = DesktopState().Lock();
  std::vector<HWND> targets = d->desktop.children;
  for (const Desktop::Slot& slot : d->slots) {
    const Window* w = slot.window.get();
    if (w && w->overlay && (w->style & WS_VISIBLE) && w->parent != HWND_DESKTOP)
      targets.push_back(w->hwnd);
  }
  return targets;
}

// Nothing moves on the screen: the top-level windows keep their rows (KeepTopLevelRows), and
// each hears WM_TERMSIZE to fit itself to the new size (a frame, the window list, a message box,
// an open menu).
void DeliverResize(const InputEvent& ev) {
  const int oldRows = display::Rows();
  display::SetSize(ev.cols, ev.rows);
  KeepTopLevelRows(display::Rows() - oldRows);
  const std::vector<HWND> tops = TermSizeTargets();
  const MPARAM size = MPFROM2SHORT(display::Cols() * kCellW, display::Rows() * kCellH);
  for (HWND top : tops) {
    if (std::shared_ptr<Queue> q = QueueOf(top)) q->Post(MakeQmsg(top, WM_TERMSIZE, size));
  }
  display::MarkDirty();
}

// The terminal is gone: every window closes as Alt+F4 would close it, those the controls name
// first (OnTerminalGone: the open message boxes, as Esc would answer them), so that the program
// ends by its own close path.
void DeliverGone() {
  std::vector<HWND> targets;
  RunTerminalGoneHooks(targets);
  {
    auto d = DesktopState().Lock();
    for (HWND top : d->desktop.children) {
      const Window* w = FindReal(*d, top);
      if (w && !w->overlay && (w->classStyle & CS_FRAME)) targets.push_back(top);
    }
  }
  for (HWND hwnd : targets) {
    if (std::shared_ptr<Queue> q = QueueOf(hwnd)) q->Post(MakeQmsg(hwnd, WM_CLOSE));
  }
}

}  // namespace

bool RouteInput(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Kind::Key:
      return DeliverKey(ev);
    case InputEvent::Kind::Mouse:
      return DeliverMouse(ev);
    case InputEvent::Kind::Paste:
      return DeliverPaste(ev);
    case InputEvent::Kind::Resize:
    case InputEvent::Kind::Gone:
      break;
  }
  return false;
}

}  // namespace plat::core

namespace plat {

std::string TakePastedText(HWND hwnd) {
  auto p = core::PasteState().Lock();
  if (p->hwnd != hwnd) return {};
  std::string text = std::move(p->text);
  *p = core::PendingPaste{};
  return text;
}

// The screen's size and the terminal's end are no input of a window: they take effect at once.
void DeliverInput(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Kind::Key:
    case InputEvent::Kind::Mouse:
    case InputEvent::Kind::Paste:
      core::QueueInputEvent(ev);
      break;
    case InputEvent::Kind::Resize:
      core::DeliverResize(ev);
      break;
    case InputEvent::Kind::Gone:
      core::DeliverGone();
      break;
  }
}

}  // namespace plat
