// What the platform's own parts (controls, display, testing) use from the window core, beyond
// the public API. The program never includes this.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/driver.h"
#include "display/surface.h"
#include "pmapi.h"

namespace plat {

// ---------------------------------------------------------------- control state
// A control's private state, attached to its window and destroyed with it on the window's own
// thread, after WM_DESTROY.
struct ControlData {
  virtual ~ControlData() = default;
};
void SetControlData(HWND hwnd, std::unique_ptr<ControlData> data);
ControlData* GetControlData(HWND hwnd);
template <class T>
T* GetControl(HWND hwnd) {
  return dynamic_cast<T*>(GetControlData(hwnd));
}

// Answers a message that a class serves without its window's thread: one that touches no state of
// the window's control and nothing else that only the window's thread may touch (a record
// allocation, say). Runs on the sending thread; sets *handled to false for every other message,
// which then goes to the window's procedure on its own thread as usual.
using AnyThreadProc = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);

// Registers one of the platform's own classes (WC_FRAME, WC_CONTAINER, ...) for every thread of
// the process. Called once at start-up by each control (see RegisterPlatformClasses).
BOOL RegisterSystemClass(PCSZ pszClassName, PFNWP pfn, ULONG flStyle, ULONG cbWindowData,
                         AnyThreadProc anyThread = nullptr);
// Registers all built-in controls; the core calls it once, on the first WinInitialize.
void RegisterPlatformClasses();

// ---------------------------------------------------------------- errors
// Records an error for WinGetLastError. While a window procedure serves a message sent from
// another thread, the error goes to the sender's anchor block (the sender is the one that asks
// WinGetLastError), and to the calling thread's own as well; otherwise to the calling thread's
// own only.
void SetLastError(ERRORID err);

// The failpoint check at the top of a platform call or control message: true when the named
// failpoint fires, with its armed error (PMERR_FAILPOINT when armed without one) recorded as
// SetLastError does.
bool FailpointHit(const char* name);

// ---------------------------------------------------------------- texts
// A window's text, whole (the title of a frame, the contents of an edit field); empty for a
// window that is gone.
std::string WindowText(HWND hwnd);

// ---------------------------------------------------------------- input
// The most input events the desktop's input line holds besides the one being handled. More than
// a person types ahead in any pause of the program, and a bound on what a flood of input (a stuck
// key, a hostile writer to the terminal) can cost while the program is busy: what comes beyond
// it is dropped.
constexpr size_t kMaxQueuedInput = 1024;
// The text pasted for this edit field (kMsgPaste), taken once; empty when none waits for it.
std::string TakePastedText(HWND hwnd);

// ---------------------------------------------------------------- for tests
// How many sends from other threads wait in the queue of this window's thread (0 for a window
// that is gone): a test waits on it instead of sleeping until a send "has been queued".
int WaitingSends(HWND hwnd);
// Holds the message loop of a thread: before it next looks for a message it waits until
// ReleaseMessageLoop, so that the input given meanwhile is all given before it takes any, as a
// program that lags finds what was typed ahead. True once the thread waits there (false when it
// did not come within `limit`). One thread at a time.
bool HoldMessageLoop(std::thread::id thread, std::chrono::milliseconds limit);
void ReleaseMessageLoop();
// How many input messages wait in the queue of this window's thread, with the input events
// waiting in the desktop's line for their turn (0 for a window that is gone).
int WaitingInput(HWND hwnd);

// ---------------------------------------------------------------- the desktop's clock
// The time as the desktop reads it for what waits on the user (a pause between typed keys): the
// steady clock, moved on by AdvanceDesktopClock, so that a test can let a second pass without
// waiting for it. QMSG.time counts on the same clock.
std::chrono::steady_clock::time_point DesktopNow();
// Moves the desktop's clock on (a test's "time passes"); ResetDesktopClock takes it back to the
// steady clock's time.
void AdvanceDesktopClock(std::chrono::steady_clock::duration by);
void ResetDesktopClock();

// ---------------------------------------------------------------- geometry
// The API works in pixels, origin lower left, y up; the screen in cells, row 0 at the top. One
// character cell is 8 x 16 pixels. The functions below are the only conversions between the two.
constexpr int kCellW = 8;
constexpr int kCellH = 16;
// The largest screen the desktop uses: a mouse message carries its position as two 16-bit
// pixel coordinates, so every cell's pixels (its centre included) must stay below 32,768. A
// larger terminal shows the desktop in its top-left 4,095 x 2,047 cells.
constexpr int kMaxScreenCols = 0x7FFF / kCellW;  // 4,095
constexpr int kMaxScreenRows = 0x7FFF / kCellH;  // 2,047
// The conversions within a box `rows` cells tall: a window, or the whole screen for desktop
// pixels. A pixel point becomes the cell holding it (floor division, so a point left of or below
// the box lies in a negative column or a row past the box's last); a cell becomes its lower-left
// pixel corner (a cell so far off that its pixels do not fit a LONG takes the nearest LONG). A
// pixel rectangle covers the cells from the one holding its lower-left corner, cx / 8 columns and
// cy / 16 rows (none for a size of 0 or less); a cell rectangle gives its lower-left corner and its
// size.
void PixelToCellIn(int rows, LONG x, LONG y, int* col, int* row);
void CellToPixelIn(int rows, int col, int row, LONG* x, LONG* y);
CellRect PixelRectToCells(int rows, LONG x, LONG y, LONG cx, LONG cy);
void CellRectToPixels(int rows, const CellRect& r, LONG* x, LONG* y, LONG* cx, LONG* cy);
// The window's rectangle in absolute screen cells (not clipped).
CellRect WindowScreenCells(HWND hwnd);
// Window-relative pixel point -> window-relative cell (row 0 at the window's top), and back (the
// pixel point returned is the cell's lower-left corner).
void PixelToCell(HWND hwnd, LONG x, LONG y, int* col, int* row);
void CellToPixel(HWND hwnd, int col, int row, LONG* x, LONG* y);
// The window-relative cell under a mouse message's position (mp1); outside the window (while it
// holds the capture) the cell lies outside too.
void MouseCell(HWND hwnd, MPARAM mp1, int* col, int* row);
// Size of the desktop in cells.
int ScreenCols();
int ScreenRows();
// The rows from the top where windows are placed (maximized, minimized, moved onto the screen,
// centred): the screen's, less its bottom row while the hint row shows there (hints/hints.h).
// Pixels still count from the screen's bottom.
int WorkRows();
// The rectangle moved, never sized, as little as it must be to lie wholly on a screen of this
// size; one wider or taller than the screen goes to its left or top edge (and is drawn clipped),
// so that its top row and left corner stay in reach.
CellRect KeepOnScreen(CellRect r, int screenCols, int screenRows);

// ---------------------------------------------------------------- painting
// Painting on the window's own thread: gives the window's surface, sized to the window in cells,
// under its lock. Destroying the scope validates the window and tells the display the screen
// changed. Used by every control's WM_PAINT, and by WinDefWindowProc's.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  Surface& surface();
  bool ok() const { return box_ != nullptr; }

 private:
  HWND hwnd_;
  std::shared_ptr<SurfaceBox> box_;
  std::optional<SurfaceBox::Locked> surface_;  // holds the surface lock while the scope paints
};

// Invalidates the window alone for a paint no earlier than `due`: a change that may wait for the
// next frame. An invalidation due sooner stands; a `due` already past is now.
void InvalidateFrom(HWND hwnd, std::chrono::steady_clock::time_point due);

// A window drawn above every ordinary window and not clipped by its parent (menus, message
// boxes, the window list). Set right after creation, before the window is shown.
void SetOverlay(HWND hwnd, bool overlay);

// ---------------------------------------------------------------- focus on loan
// A window that takes the focus without the user choosing it borrows it: a message box (marked
// with SetFocusBorrower right after creation), or a window that a thread other than the focus
// window's own puts the focus on. The window that had the focus, the lender, is told WM_SETFOCUS
// FALSE with kFocusLent in mp2's high word (FocusLent), and the loan lasts while the focus moves
// among such windows. It ends when the focus comes back to the lender (a closing box gives it
// back; activating the lender's frame does too), or when the user or the lender's own thread
// puts the focus elsewhere: the lender is then told WM_SETFOCUS FALSE again, without the mark.
inline constexpr USHORT kFocusLent = 1;
inline bool FocusLent(MPARAM mp2) { return (SHORT2FROMMP(mp2) & kFocusLent) != 0; }
void SetFocusBorrower(HWND hwnd);
// The window whose focus is out on loan now, or 0.
HWND FocusLender();

// ---------------------------------------------------------------- compositor feed
struct Layer {
  std::shared_ptr<SurfaceBox> surface;
  CellRect rect;  // where the surface's (0,0) lies on the screen
  CellRect clip;  // the part of the screen it may cover (parents' clipping applied)
};
// The visible windows, bottom to top: top-level windows in z-order each followed by its
// descendants, overlays last. Taken under the desktop lock; surfaces are locked by the reader.
std::vector<Layer> VisibleLayers();

// The text cursor of the focus window, in screen cells, or {-1,-1}.
void FocusCursor(int* col, int* row);

// ---------------------------------------------------------------- input
// Hands one input event over. Keys, mouse events and pastes wait in the desktop's input line and
// are routed one at a time, each once the one before it has been handled: it becomes WM_CHAR, a
// mouse message or a paste queued as input on the queue of the window that should have it when
// its turn comes (the capture window, else the window under the pointer for the mouse, the focus
// window for keys). Tracks the pointer position for WinQueryPointerPos as events are routed.
// Resize and Gone take effect at once: a resize resizes the desktop. Called by the display thread
// and by the test desktop.
void DeliverInput(const InputEvent& ev);

// WM_MOUSEWHEEL carries notches of the wheel, as the device reports them (+ up, - down); what a
// notch scrolls is each control's own business. Lists and menus move this many rows a notch.
constexpr int kWheelNotchRows = 3;

// The window under a screen cell (deepest visible child), or NULLHANDLE.
HWND WindowFromScreenCell(int col, int row);

// ---------------------------------------------------------------- threads and idleness
// True when every thread that has a message queue (and every thread started with
// DosCreateThread) is blocked waiting for messages, with nothing queued and no window waiting to
// be painted. The test desktop polls it.
bool AllIdle();
// Bracket the program's function on a thread started by DosCreateThread, so that AllIdle counts
// the thread as busy until it waits for messages or ends.
void ThreadBegin();
void ThreadEnd();

// The queue of the thread whose cross-thread WinSendMsg the calling thread is serving right
// now, or NULLHANDLE when the message being handled did not come from another thread.
HMQ CurrentSenderQueue();

// Called when a thread's message queue goes (WinDestroyMsgQueue, or the thread ending without
// it), on that thread, after its windows are destroyed and before the queue closes: a control
// gives back what it keeps for that thread. A control registers once, with its class.
using QueueEndHook = void (*)(HMQ hmq);
// Adds `hook` (a second registration of the same function is ignored). Hooks run in the order
// they were added.
void OnQueueEnd(QueueEndHook hook);

// Runs a modal loop on the calling thread until *done becomes true: serves sends, dispatches
// posted and input messages and paints, as WinGetMsg/WinDispatchMsg would. Used by the message
// box and the popup menu. Returns false if WM_QUIT arrived (it is reposted).
bool RunModalLoop(HAB hab, const std::function<bool()>& done);

// ---------------------------------------------------------------- icons
enum class IconKind { None, Directory, Executable, Link, File, Question, Program };
// What a pointer handle shows (for drawing); None for an unknown handle.
IconKind IconKindOf(HPOINTER hptr);

}  // namespace plat
