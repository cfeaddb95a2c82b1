// The window whose procedure Serve is entering, as Serve's own look at it under the desktop lock
// found it: serving a send looks the window up once, not once for the procedure and again for
// the control's state and style it reads first (GetControlData with the style).
//
// Ownership: one per thread, touched only by that thread. Good only until the thread looks at
// the window tree again: every access to the desktop state clears it (DesktopState), so a change
// this thread makes to the window (its style, its control data) or anything a procedure calls
// first ends it, and the control's first look finds what the lock would have found. A window
// keeps its class's procedure for life and its control data goes only on its own thread.
#pragma once

#include "pmapi.h"

namespace plat {
struct ControlData;
}

namespace plat::core {

struct EnteredWindow {
  HWND hwnd = NULLHANDLE;  // NULLHANDLE: nothing entered, or no longer good
  ControlData* control = nullptr;
  ULONG style = 0;
};
inline thread_local EnteredWindow tEntered;

}  // namespace plat::core
