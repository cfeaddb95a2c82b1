// The help window (F1): an ordinary frame of the desktop, movable, sizable and in the window
// list, whose client shows every key and mouse action (help_keys.h), scrolled by the arrows,
// Page Up/Down, Home, End and the wheel. Esc or F1 closes it. One is open at a time.
//
// Its client is of the class kHelpClass, never a program's: a program that finds its windows
// among the desktop's by their client's class passes it over.
#pragma once

#include "pmapi.h"

namespace plat::help {

constexpr PCSZ kHelpClass = "#Help";

// Which rows of a scrolled text are shown: the first, how many fit, how many there are. The
// help window keeps its position in this one value; a scroll bar is drawn from it.
struct ScrollRows {
  int first = 0;
  int visible = 0;
  int total = 0;
};
// The rows the help client shows now; all zero for a window that is not one.
ScrollRows HelpScrollRows(HWND client);

// F1 at a frame: opens the help window on the calling thread, or brings the open one forward.
// It takes the focus, except from an edit field (whose loss of the focus would end the edit):
// then it is shown on top and the edit goes on.
void OpenHelp();
// The open help window's frame, or NULLHANDLE.
HWND OpenHelpFrame();

// True for the key that opens (and in the help window closes) it: F1 without Alt or Ctrl.
bool IsHelpKey(USHORT fs, USHORT vk);

}  // namespace plat::help
