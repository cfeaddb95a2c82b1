// The desktop: the window tree under its lock, and the helpers that work on it with the lock
// held (handles, tree, geometry).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/window.h"
#include "desk_values.h"
#include "internal/guarded.h"
#include "pmapi.h"

namespace plat::core {

struct Enumeration {
  std::vector<HWND> windows;
  size_t next = 0;
};

// The desktop: the handle table, the two roots and who has the focus, the activation, the
// capture and the pointer. It lives in DesktopState(), whose lock is the desktop lock; a
// `Desktop&` is had only from that lock (`auto d = DesktopState().Lock();` or `With`), so every
// function below that takes one runs with the lock held.
struct Desktop {
  Desktop();

  struct Slot {
    uint32_t gen = 1;
    std::unique_ptr<Window> window;
  };
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;  // most recently freed last

  Window desktop;  // HWND_DESKTOP: parent of every top-level window
  Window object;   // HWND_OBJECT: parent of object windows, never shown

  HWND focus = NULLHANDLE;
  // The window whose focus is out on loan (focus.cpp), until it comes back or is lost for good.
  HWND focusLender = NULLHANDLE;
  HWND active = NULLHANDLE;
  HWND capture = NULLHANDLE;
  // The window that got the button press still held, if any.
  HWND pressed = NULLHANDLE;
  bool pointerSet = false;
  POINTL pointer{0, 0};
  uint64_t overlayCounter = 0;
  ULONG nextEnum = 1;
  std::vector<std::pair<HENUM, Enumeration>> enums;
};

Guarded<Desktop>& DesktopState();  // built on first use, never destroyed

// Handle table. Also HWND_DESKTOP and HWND_OBJECT; nullptr for a stale handle.
Window* Find(Desktop& d, HWND hwnd);
Window* FindReal(Desktop& d, HWND hwnd);  // only windows of the table
// What a call does with HWND_DESKTOP and HWND_OBJECT: takes them as the windows they are, takes
// them for invalid handles, or refuses them as a parameter it cannot apply to them.
enum class Roots { Found, Invalid, Refused };
// The window, or nullptr with the call's error recorded (PMERR_INVALID_HWND for a stale handle).
Window* FindOrFail(Desktop& d, HWND hwnd, Roots roots = Roots::Found);
HWND Allocate(Desktop& d, std::unique_ptr<Window> w);
std::unique_ptr<Window> Release(Desktop& d, HWND hwnd);
bool IsRoot(HWND hwnd);  // HWND_DESKTOP or HWND_OBJECT

// Tree helpers. A Window& is reached through a Desktop&, so LinkAt needs no desktop of its own.
void Unlink(Desktop& d, Window& w);
void LinkAt(Window& parent, HWND child, HWND insertBehind);
bool IsDescendant(Desktop& d, HWND hwnd, HWND ancestor);  // hwnd == ancestor counts
HWND TopLevelOf(Desktop& d, HWND hwnd);       // the ancestor whose parent is the desktop
bool IsShown(Desktop& d, const Window& w);    // visible, and every ancestor too
bool InOverlay(Desktop& d, const Window& w);  // w or an ancestor is an overlay

// Geometry. The screen size is read before the desktop is locked.
struct ScreenSize {
  int cols;
  int rows;
};
ScreenSize CurrentScreen();  // reads the display; never called with the desktop locked
void AbsoluteOrigin(Desktop& d, const Window& w, LONG* x, LONG* y);  // desktop pixels
CellRect ScreenCellsOf(Desktop& d, const Window& w, const ScreenSize& s);
// The screen's height changed by `rowsAdded` rows (negative: it shrank). The terminal grows and
// shrinks at its bottom while desktop pixels count from the bottom, so every top-level window's y
// changes by the same height: each keeps its rows counted from the top of the screen. Locks the
// desktop itself; no WM_MOVE, since nothing moved where the user looks.
void KeepTopLevelRows(int rowsAdded);

}  // namespace plat::core
