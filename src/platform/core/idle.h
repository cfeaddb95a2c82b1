// Idleness and what waits in a thread's queue: what the test desktop and the tests wait on
// instead of sleeping.
#pragma once

#include <chrono>
#include <thread>

#include "pmapi.h"

namespace plat {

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

// True when every thread that has a message queue (and every thread started with
// DosCreateThread) is blocked waiting for messages, with nothing queued and no window waiting to
// be painted. The test desktop polls it.
bool AllIdle();
// Bracket the program's function on a thread started by DosCreateThread, so that AllIdle counts
// the thread as busy until it waits for messages or ends.
void ThreadBegin();
void ThreadEnd();

}  // namespace plat
