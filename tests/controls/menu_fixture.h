// A test desktop with one owner window for menus: the owner records what menus tell it
// (WM_MENUEND, WM_COMMAND, WM_SYSCOMMAND) and, like the program's client, destroys the menu
// window in its WM_MENUEND for FID_MENU. Code that must run on the user-interface thread (every
// Win* call on the owner or a menu) goes through Ui().
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pmapi.h"
#include "test_desktop.h"

namespace menutest {

// The flags the program pops its context menu up with.
constexpr ULONG kContextFlags =
    PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD;

struct Event {
  ULONG msg;      // WM_MENUEND, WM_COMMAND or WM_SYSCOMMAND
  USHORT id;      // mp1's low word: the menu's or the command's id
  HWND menu;      // WM_MENUEND: the menu window
  USHORT source;  // commands: mp2's low word
  USHORT mouse;   // commands: mp2's high word
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e);

Event MenuEnd(USHORT id, HWND menu);
Event Command(USHORT id, bool mouse, ULONG msg = WM_COMMAND);

class MenuDesk : public ::testing::Test {
 protected:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  MenuDesk();
  ~MenuDesk() override;

  // Runs fn on the user-interface thread and waits for it.
  void Ui(const std::function<void()>& fn);
  template <class T>
  T UiGet(const std::function<T()>& fn) {
    T value{};
    Ui([&] { value = fn(); });
    return value;
  }

  // Loads menu `id` (or takes `menu`) and pops it up with its top-left corner at screen cell
  // (col, row); waits until the screen shows it. Returns the menu window.
  HWND PopupAt(ULONG id, int col, int row, ULONG fs = kContextFlags, LONG idItem = 0);
  HWND PopupMenuAt(HWND menu, int col, int row, ULONG fs = kContextFlags, LONG idItem = 0);

  // What the owner was told, in order (after the desktop has settled).
  std::vector<Event> Events();
  void ClearEvents();
  // Where a text stands on the screen (the first match), or false.
  bool Find(std::u32string_view text, int* col, int* row);
  bool Shows(std::u32string_view text) {
    int c, r;
    return Find(text, &c, &r);
  }
  // The cell of the screen as the user sees it.
  plat::Cell CellAt(int col, int row);

  HWND owner() const { return owner_; }
  // The last error of the user-interface thread (call it there).
  ERRORID LastError() const { return ERRORIDERROR(WinGetLastError(WinQueryAnchorBlock(owner_))); }
  plat::testing::TestDesktop desk{kCols, kRows};

 private:
  HWND jobs_ = NULLHANDLE;  // the user-interface thread's job window
  HWND owner_ = NULLHANDLE;
};

}  // namespace menutest
