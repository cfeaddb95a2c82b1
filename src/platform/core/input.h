// Input into the window core: events become messages on the queue of the window that should
// have them (DeliverInput, the display's feed and the test desktop's keys and clicks), and the
// bounds and notches input is measured in.
#pragma once

#include <cstddef>
#include <string>

#include "internal/input_event.h"
#include "pmapi.h"

namespace plat {

// The most input events the desktop's input line holds besides the one being handled. More than
// a person types ahead in any pause of the program, and a bound on what a flood of input (a stuck
// key, a hostile writer to the terminal) can cost while the program is busy: what comes beyond
// it is dropped.
constexpr size_t kMaxQueuedInput = 1024;
// The text pasted for this edit field (kMsgPaste), taken once; empty when none waits for it.
std::string TakePastedText(HWND hwnd);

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

}  // namespace plat
