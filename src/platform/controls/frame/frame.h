// The frame window (WC_FRAME): title bar, system menu, borders, min/max, shell position and the
// window list. Shared among the frame's own sources only.
//
// Ownership: a FrameData belongs to its frame's thread and is touched only there (other threads
// reach a frame through sent messages). What several frames share (the list of frames, the
// cascade position, the open window list) lives in the registry of frame_registry.cpp, under
// its one mutex.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/control_class.h"
#include "core/geometry.h"
#include "core/hints.h"
#include "core/private_messages.h"  // kMsgPassFocus, kMsgListRefresh
#include "pmapi.h"

namespace plat::frame {

// ---------------------------------------------------------------- sizes, in cells
constexpr int kButtonCols = 3;      // "[-]", "[v]", "[^]"
constexpr int kMinCols = 20;        // the buttons and a few cells of title
constexpr int kMinRows = 5;         // title, three client rows, bottom border
constexpr int kMinimizedCols = 24;  // a minimized frame: a title-only bar at the bottom

// ---------------------------------------------------------------- state of one frame
enum class State { Normal, Minimized, Maximized };

// What a cell of the frame is, for the mouse.
enum class Hit {
  None,
  SysMenu,
  MinButton,
  MaxButton,
  Title,
  Left,
  Right,
  Bottom,
  BottomLeft,
  BottomRight,
  Inside
};

enum class TrackKind { None, Move, Size };

// A move or resize in progress, by mouse (drag) or keyboard (arrows, Enter, Esc).
struct Track {
  TrackKind kind = TrackKind::None;
  bool mouse = false;
  Hit edge = Hit::None;  // for a mouse resize: the border or corner being dragged
  CellRect start;        // the frame's screen rectangle when the track began (Esc goes back)
  CellRect startOwn;     // and its own rectangle then
  int anchorCol = 0;     // mouse: the pointer's screen cell when the track began
  int anchorRow = 0;
  bool moved = false;  // mouse: a pointer move has been applied
};

struct FrameData : ControlData {
  ULONG flags = 0;  // FCF_* creation flags
  State state = State::Normal;
  // The frame's own rectangle in the normal state, as the user or the program last chose it. It
  // is shown moved and shrunk onto a screen too small for it (FitOnScreen), and kept through
  // minimizing, maximizing and every size of the screen, so that the frame has it back when
  // there is room. Empty until the frame is first placed.
  CellRect own;
  bool restoreToMax = false;    // minimized from the maximized state: restore maximizes again
  bool shellPlaced = false;     // FCF_SHELLPOSITION has chosen the first rectangle
  HWND lastFocus = NULLHANDLE;  // the window inside that had the focus when the frame was left
  HWND sysMenu = NULLHANDLE;    // WC_MENU window, made on first use
  Track track;
  // When the user first asked the frame to close and it stayed (its client did not close it).
  std::optional<std::chrono::steady_clock::time_point> closeAsked;
  // What the last paint drew the rows below the title bar from (they hold nothing else): a paint
  // with the same draws the title bar alone (a new title, a hint). Empty before the first paint.
  struct Look {
    ULONG flags = 0;
    State state = State::Normal;
    bool active = false;
    bool operator==(const Look&) const = default;
  };
  std::optional<Look> drawn;
  std::chrono::steady_clock::time_point lastPaint;  // when PaintFrame last drew the frame
  unsigned paints = 0;                              // how often it drew it (for tests)
};

FrameData* Data(HWND frame);

// ---------------------------------------------------------------- geometry (frame_geometry.cpp)
// The parts of a frame of cols x rows cells with these creation flags and state.
struct Layout {
  int cols = 0;
  int rows = 0;
  bool title = false;
  bool border = false;
  CellRect client;  // frame-relative cells
  int sysCol = -1;  // first column of each button, -1 when absent
  int minCol = -1;
  int maxCol = -1;
  int titleCol = 0;  // where the title text may go, and how many cells it has
  int titleCols = 0;
};
Layout ComputeLayout(ULONG flags, State state, int cols, int rows);
Hit HitTest(const Layout& l, State state, int col, int row);

// Moves and sizes a frame to a rectangle of screen cells, as the user asks: in the normal state
// this becomes the frame's own rectangle.
BOOL PlaceFrame(HWND frame, const CellRect& r);
// Shows a frame at a rectangle the frame chose for the screen as it is (a maximized or minimized
// frame, or its own rectangle moved onto a small screen); its own rectangle stays as it was.
BOOL ShowFrameAt(HWND frame, const CellRect& r);

// The cascading rectangle number `index` on a screen of this size, and the index that follows
// it (0 after a wrap). Its size is a share of the whole screen; the cascade stays within the
// rows windows are placed in (`workRows`: the screen less the hint row).
CellRect CascadeRect(int index, int screenCols, int screenRows, int workRows, int* next);
// The title-only bar of minimized slot `slot`: always kMinimizedCols wide (clipped on a screen
// narrower than that), so that the bar keeps its size through every size of the screen.
CellRect MinimizedRect(int slot, int screenCols, int screenRows);
// Where a normal frame of its own rectangle `own` is shown on a screen of this size: `own` where
// it fits; else shrunk to the screen, never below the minimum size (nor above its own), and
// moved left and up as far as it must be, so that its title bar with its buttons and its sizing
// border lie on the screen. On a screen smaller than the minimum size the frame keeps that
// size at the top left and is drawn clipped, its title bar and "[-]" still in reach.
CellRect FitOnScreen(const CellRect& own, int screenCols, int screenRows);
// Applies a mouse drag of (dc, dr) cells to `start` on `edge`, keeping the minimum size.
CellRect ResizeByEdge(const CellRect& start, Hit edge, int dc, int dr);

// ---------------------------------------------------------------- registry (frame_registry.cpp)
void RegistryAdd(HWND frame, ULONG flags);
void RegistryRemove(HWND frame);
bool IsFrame(HWND hwnd);
// Frames with FCF_TASKLIST, in the order they were made.
std::vector<HWND> TaskListFrames();
// The next cascading rectangle for a newly shown frame.
CellRect NextCascadeRect();
// A free slot for a minimized frame, and its release.
int TakeMinimizedSlot(HWND frame);
void ReleaseMinimizedSlot(HWND frame);
// The one open window list, or NULLHANDLE.
HWND OpenWindowListHandle();
void SetOpenWindowList(HWND list);

// ---------------------------------------------------------------- painting (frame_paint.cpp)
void PaintFrame(HWND frame);
// A title that changes many times within one frame of the display (kTitlePace, the display's
// pace while changes keep coming) is drawn once in it: the first change after a quiet spell at
// once, a later one shortly before the display's next frame (kTitleLead before it; in the frame
// after that when the title was already drawn for the next one), so that every frame of the
// display shows the title's latest text. The text itself is the window's at once
// (WinQueryWindowText).
constexpr auto kTitlePace = std::chrono::milliseconds(20);
// Room for the frame's thread to paint a title due before the display's frame: a paint that may
// wait is taken at the thread's next wake after its time (a scan's next directory, some 5 ms
// later).
constexpr auto kTitleLead = std::chrono::milliseconds(8);
void InvalidateForNewTitle(HWND frame);
// When a new title may be drawn at `now`: the frame was last drawn at `lastPaint`, the display's
// next frame is due at `nextFrame`. Without a display, or when that time has passed (a quiet
// spell, or a display behind its time), kTitlePace after the last paint.
std::chrono::steady_clock::time_point TitleDue(
    std::chrono::steady_clock::time_point lastPaint,
    std::optional<std::chrono::steady_clock::time_point> nextFrame,
    std::chrono::steady_clock::time_point now);

// ---------------------------------------------------------------- client and focus
// (frame_focus.cpp)
HWND ClientOf(HWND frame);
// Keeps FID_CLIENT filling the inside of the frame.
void LayoutClient(HWND frame);
bool IsInside(HWND frame, HWND hwnd);
// Remembers the focus window if it lies inside the frame.
void RememberFocus(HWND frame);
// Gives the focus to the window inside that should have it.
void PassFocusInside(HWND frame);
// F6 / Alt+Esc: sends this frame to the back and activates the next one.
void ActivateNextFrame(HWND frame);
// After this frame was minimized: activates the topmost other frame that is shown and not
// minimized, if there is one.
void ActivateOtherFrame(HWND frame);

// ---------------------------------------------------------------- min/max (frame_minmax.cpp)
// WM_ADJUSTWINDOWPOS: chooses the rectangle for SWP_MINIMIZE / SWP_MAXIMIZE / SWP_RESTORE and
// for the first showing of a FCF_SHELLPOSITION frame.
void AdjustWindowPos(HWND frame, PSWP pswp);
// WM_TERMSIZE: shows the frame as its state wants it on the new screen: maximized frames take
// the whole screen, minimized bars their slot along the new bottom row, the others their own
// rectangle, moved and shrunk onto the screen as far as it must be (FitOnScreen).
void FollowScreenSize(HWND frame);
void Minimize(HWND frame);
void Maximize(HWND frame);
void Restore(HWND frame);

// ---------------------------------------------------------------- move and size (frame_track.cpp)
void BeginKeyboardTrack(HWND frame, TrackKind kind);
void BeginMouseTrack(HWND frame, TrackKind kind, Hit edge, int screenCol, int screenRow);
// Input while a track is on; false when no track is on.
bool TrackChar(HWND frame, MPARAM mp1, MPARAM mp2);
bool TrackMouse(HWND frame, ULONG msg, int screenCol, int screenRow);
void EndTrack(HWND frame, bool keep);

// ---------------------------------------------------------------- keys (frame_keys.cpp)
// The desktop's own command beside the SC_ ones: close every window (Ctrl+Q). Never sent as
// WM_SYSCOMMAND by anyone but the frame itself; a number no SC_ value takes.
constexpr USHORT kScCloseAll = 0x80F0;
// The SC_ command (or kScCloseAll) a key stands for at the frame, or 0.
USHORT FrameKeyCommand(USHORT fs, USHORT vk, ULONG ch);

// ---------------------------------------------------------------- system menu (frame_sysmenu.cpp)
void OpenSystemMenu(HWND frame, bool byKeyboard);
void DestroySystemMenu(HWND frame);

// ---------------------------------------------------------------- window list (frame_winlist.cpp)
void RegisterWindowListClass();
void OpenWindowList(HWND from);
// A frame came, went or changed its title: the open window list, if any, reads the frames again.
void WindowListChanged();

// ---------------------------------------------------------------- ending now (frame_endnow.cpp)
// A window that the user asked to close and that is still there kEndOfferAfter later is stuck
// (its scan blocked in the kernel by a file system that does not answer, say): a further close
// request for it offers, in a message box of the desktop, to end the program at once (the
// terminal given back, held standard error written out, no thread waited for; exit status
// term::kEndedNowStatus). Called after each close request of the user's (SC_CLOSE) has been handed
// to the client: notes the first that left the frame standing, and makes the offer when one comes
// that late. One offer is open at a time.
constexpr auto kEndOfferAfter = std::chrono::seconds(3);
void AfterCloseRequest(HWND frame);
// Ctrl+Q: every window of the window list that is shown gets a close request, each as its own
// (WM_CLOSE to its client, which decides: the program closes a filled window and has one that is
// still filling say CLOSING). Frames of other threads get SC_CLOSE sent. Of the frames of this
// thread that stay and were asked to close kEndOfferAfter ago or longer, the one asked longest
// ago makes the offer to end the program: one offer for all of them, as for one window.
void CloseAllFrames();
// For tests: the time after which the offer is made and what "yes" does in place of ending the
// process. SetEndOffer(kEndOfferAfter, nullptr) is the default again.
void SetEndOffer(std::chrono::milliseconds after, std::function<void()> endNow);

// ---------------------------------------------------------------- commands (frame_proc.cpp)
// WM_SYSCOMMAND: SC_CLOSE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_NEXTFRAME,
// SC_SYSMENU, SC_TASKMANAGER, and the desktop's kScCloseAll.
void SysCommand(HWND frame, USHORT cmd, USHORT source);

}  // namespace plat::frame
