// A test desktop with one owner window for menus: the owner records what menus tell it
// (WM_MENUEND, WM_COMMAND, WM_SYSCOMMAND, through support/message_log.h) and, like the
// program's client, destroys the menu window in its WM_MENUEND for FID_MENU. Code that must run
// on the user-interface thread (every Win* call on the owner or a menu) goes through Ui().
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pmapi.h"
#include "support/desk_fixture.h"
#include "support/message_log.h"

namespace menutest {

// The flags the program pops its context menu up with.
constexpr ULONG kContextFlags =
    PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD;

// What the owner got: the message, mp1's low word (the menu's or the command's id) and mp2 (the
// menu window of WM_MENUEND; of a command, its source and whether the mouse chose it).
using Event = test_support::Arrival;

class MenuDesk : public test_support::DeskTest<80, 25> {
 protected:
  MenuDesk();

  // What a menu tells its owner: the end of menu `id` (window `menu`), sent; a command chosen
  // from a menu, posted.
  Event MenuEnd(USHORT id, HWND menu) const;
  static Event Command(USHORT id, bool mouse, ULONG msg = WM_COMMAND);

  // Loads menu `id` (or takes `menu`) and pops it up with its top-left corner at screen cell
  // (col, row); waits until the screen shows it. Returns the menu window.
  HWND PopupAt(ULONG id, int col, int row, ULONG fs = kContextFlags, LONG idItem = 0);
  HWND PopupMenuAt(HWND menu, int col, int row, ULONG fs = kContextFlags, LONG idItem = 0);

  // What the owner was told, in order (after the desktop has settled).
  std::vector<Event> Events();
  void ClearEvents();

  // The last error of the user-interface thread (call it there).
  ERRORID LastError() const { return ERRORIDERROR(WinGetLastError(WinQueryAnchorBlock(owner()))); }
};

}  // namespace menutest
