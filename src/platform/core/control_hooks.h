// What the controls hang on a thread's queue: the sender of the message being served, the hooks
// run when a queue goes and when the terminal goes, and the modal loop of a message box or a
// popup menu. The hooks are registrations from above: what the core must have a control do
// when a queue or the terminal goes, the control registers with its class.
#pragma once

#include <functional>
#include <vector>

#include "pmapi.h"

namespace plat {

// The queue of the thread whose cross-thread WinSendMsg the calling thread is serving right
// now, or NULLHANDLE when the message being handled did not come from another thread.
HMQ CurrentSenderQueue();

// Called when a thread's message queue goes (WinDestroyMsgQueue, or the thread ending without
// it), on that thread, after its windows are destroyed and before the queue closes: a control
// gives back what it keeps for that thread. A control registers once, with its class.
using QueueEndHook = void (*)(HMQ hmq);
// Adds `hook` (a second registration of the same function is ignored). Hooks run in the order
// they were added.
void OnQueueEnd(QueueEndHook hook);

// Called when the terminal goes (an input event of Kind::Gone), on the thread that delivers it,
// before any window is told: a control adds the windows that must close before the frames (the
// message box its open boxes, which WM_CLOSE answers as Esc would). Each window in `closeFirst`,
// then every frame, gets WM_CLOSE. A second registration of the same function is ignored; hooks
// run in the order they were added.
using TerminalGoneHook = void (*)(std::vector<HWND>& closeFirst);
void OnTerminalGone(TerminalGoneHook hook);

// Runs a modal loop on the calling thread until *done becomes true: serves sends, dispatches
// posted and input messages and paints, as WinGetMsg/WinDispatchMsg would. Used by the message
// box and the popup menu. Returns false if WM_QUIT arrived (it is reposted).
bool RunModalLoop(HAB hab, const std::function<bool()>& done);

}  // namespace plat
