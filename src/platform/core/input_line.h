// The desktop's input line: keyboard, mouse and paste events wait here, in the order they came,
// and one at a time is routed to a window (core/input.cpp), when the one before it has been
// handled. Each event thus goes to the window that has the focus, holds the capture or lies
// under the pointer when its turn comes, as if it had been typed after the one before it took
// effect: typed-ahead input lands where it would have landed typed slowly.
//
// The turn: the event routed last is "out" until its thread is done with it. The queue that got
// its message holds the turn (Queue::PostInput) from then on; its thread passes it on
// (PassInputOn) when it next looks for input after taking that message (Queue::Next, once the
// sends and the posted messages before it are done, so that what the handler posted to itself,
// a close, a focus hand-over, takes effect first), when the thread ends, or when a message box
// it ran outside any window procedure ends (a worker's report: its thread has no message loop
// to come back to). A thread that takes an input message and then does not ask for another
// holds the input up for every thread, as on the classic desktop.
#pragma once

#include "internal/input_event.h"

namespace plat::core {

// Appends a key, mouse or paste event to the line, and routes it at once when nothing is out.
// The line holds at most kMaxQueuedInput events besides the one out; what comes beyond is
// dropped. A mouse move right behind another waiting move takes its place; the pastes waiting
// hold kMaxPasteChars characters at most together, and a paste right behind another joins it.
void QueueInputEvent(const InputEvent& ev);
// The thread that held the turn is done with its event: the next waiting event is routed. Called
// without any lock held (routing takes the desktop lock and queue locks, and may call the
// procedures of the calling thread's windows, as activating a frame does).
void PassInputOn();
// The calling thread passes the turn on when its queue holds it with its message taken and the
// thread runs no window procedure: what it does next is no message handling.
void PassInputOnOutsideProcs();
// Events waiting in the line (not the one out).
int InputLineCount();
// Nothing waits and nothing is out.
bool InputLineIdle();

// Routes one event to the window whose turn it is (core/input.cpp). True when a queue got its
// message, and with it the turn; false when the event went nowhere (no window for it, a paste
// for a window that is no edit field, a queue that is gone).
bool RouteInput(const InputEvent& ev);

}  // namespace plat::core
