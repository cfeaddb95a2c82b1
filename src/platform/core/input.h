// Input into the window core: events become messages on the queue of the window that should
// have them (DeliverInput, the display's feed and the test desktop's keys and clicks), and the
// bounds and notches input is measured in.
#pragma once

#include <cstddef>
#include <string>

#include "internal/input_event.h"
#include "pmapi.h"

namespace plat {

// The most input messages a queue holds. More than a person types ahead in any pause of the
// program, and a bound on what a flood of input (a stuck key, a hostile writer to the terminal)
// can cost while the window's thread is busy: what comes beyond it is dropped.
constexpr size_t kMaxQueuedInput = 1024;
// The text pasted for this edit field (kMsgPaste), taken once; empty when none waits for it.
std::string TakePastedText(HWND hwnd);

// Turns one input event into WM_CHAR or mouse messages and queues it as input on the queue of
// the window that should have it: the capture window, else (mouse) the window under the
// pointer or (keys) the focus window. Called by the display thread and by the test desktop.
// Tracks the pointer position for WinQueryPointerPos. Resize events resize the desktop.
void DeliverInput(const InputEvent& ev);

// WM_MOUSEWHEEL carries notches of the wheel, as the device reports them (+ up, - down); what a
// notch scrolls is each control's own business. Lists and menus move this many rows a notch.
constexpr int kWheelNotchRows = 3;

// The window under a screen cell (deepest visible child), or NULLHANDLE.
HWND WindowFromScreenCell(int col, int row);

}  // namespace plat
