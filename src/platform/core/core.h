// The window core's own header, shared by the files of core/ only: the structures, each in a
// header of its own (anchor_block.h, send_packet.h, queue.h, window.h, desktop.h, thread_ctx.h),
// and the functions the core's files call of each other.
//
// Who owns what:
// - The desktop lock, DesktopState()'s, guards the window tree: the handle table, every Window's
//   fields except those marked otherwise, focus, activation, capture, the pointer position and
//   the enumerations. A function that needs them takes the locked `Desktop&` as a parameter.
//   The lock is never held while a window procedure runs, while a thread waits for another, nor
//   while a surface lock is taken.
// - A queue's lock guards its sent, posted and input messages, its invalid windows and its
//   waiting flag (see Queue). It is never held together with the desktop lock or with another
//   queue's lock.
// - A window's ControlData and surface contents belong to the window's own thread.
// - The anchor blocks are in the anchor registry, a guarded state (core/anchor.cpp); the
//   last error of an anchor block is an atomic that any thread may set.
// - Every process-wide state, the desktop among them, is built on first use and never destroyed
//   (internal/guarded.h; docs/platform-core.md lists them with their guards).
#pragma once

#include <memory>
#include <vector>

#include "core/anchor_block.h"
#include "core/control_class.h"
#include "core/control_hooks.h"
#include "core/desktop.h"
#include "core/desktop_clock.h"
#include "core/focus_loan.h"
#include "core/geometry.h"
#include "core/idle.h"
#include "core/input.h"
#include "core/last_error.h"
#include "core/layers.h"
#include "core/paint_scope.h"
#include "core/queue.h"
#include "core/send_packet.h"
#include "core/thread_ctx.h"
#include "core/window.h"
#include "pmapi.h"

namespace plat::core {

// Calls the window's procedure on this thread (nothing when the window is gone).
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WinSendMsg without its failpoint, for the core's own notifications: a direct call for a window
// of this thread, a send through the queue for another thread's.
MRESULT SendInternal(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sends to a window of this thread, posts to a window of another thread.
void Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Serves one sent message on this (the receiving) thread.
void Serve(SendPacket* p);

// The queue of the window, or nullptr.
std::shared_ptr<Queue> QueueOf(HWND hwnd);
// Invalidates a window (and its descendants when `children`) in its thread's queue.
void InvalidateWindow(HWND hwnd, bool children);
// Destroys every window of the queue (on its thread), before the queue goes.
void DestroyWindowsOf(Queue* q);
// Queue registry for AllIdle.
void RegisterQueue(const std::shared_ptr<Queue>& q);
void UnregisterQueue(Queue* q);
// The live queue of a thread, or nullptr.
std::shared_ptr<Queue> QueueOfThread(std::thread::id thread);
// For tests (HoldMessageLoop): whether some loop may be held (one atomic load), and the wait
// while this thread's loop is held.
bool LoopHoldArmed();
void WaitWhileLoopHeld();
// Counts (or stops counting) this thread as busy while it has no queue.
void CountBusy(ThreadCtx& ctx, bool busy);
// Runs the hooks registered with OnQueueEnd for the queue `hmq`.
void RunQueueEndHooks(HMQ hmq);
// Runs the hooks registered with OnTerminalGone; they add the windows to close first.
void RunTerminalGoneHooks(std::vector<HWND>& closeFirst);
// Tears down this thread's queue: its windows, its waiting sends.
void TearDownQueue();
void TearDownAnchor();

// Records an error and returns the value given (for one-line failure returns).
template <class T>
T Fail(ERRORID err, T value) {
  SetLastError(err);
  return value;
}

// Takes a window out of the tree and frees its handle without any message: its waiting senders
// get PMERR_WINDOW_DESTROYED, its queued messages go, its control data is destroyed here.
void Discard(HWND hwnd);

// Activation and focus (core/focus.cpp).
// Activates a top-level window; unless the focus lies inside it afterwards, it goes to
// `focusTo` (when 0: the window whose focus is out on loan if it lies inside, else the window
// itself). `byCaller`: the calling thread asks for it (WinSetFocus, SWP_ACTIVATE), which lends
// the focus when that thread is not the focus window's; else it is the user's choice (a press).
void Activate(HWND top, HWND focusTo = NULLHANDLE, bool byCaller = false);
// After a destruction: when the active window went, the topmost shown frame left takes over.
void AfterDestroy(bool activeGone);

// Milliseconds since the core started on the desktop's clock (DesktopNow), for QMSG.time.
ULONG NowMs();

}  // namespace plat::core
