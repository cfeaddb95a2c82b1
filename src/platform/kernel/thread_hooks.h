// What runs on every thread DosCreateThread starts, around the program's function. The kernel
// knows no layer above it: each layer that needs something of a new thread registers it here
// (the display the alternate signal stack its fatal-signal handler runs on, the window core the
// thread's count as busy for idleness).
#pragma once

namespace plat::kernel {

using ThreadHook = void (*)();

// Adds a pair of hooks: `begin` runs on the new thread before the program's function (and before
// DosCreateThread returns), `end` after it. Begin hooks run in the order they were added, end
// hooks in the reverse order; either may be null. A pair added twice is kept once. The layers
// register theirs while the process starts (a static initializer in a file every program
// links), so that every thread the program makes has them, whatever it does first.
void OnEveryThread(ThreadHook begin, ThreadHook end);

// For the thread DosCreateThread starts.
void RunThreadBegin();
void RunThreadEnd();

}  // namespace plat::kernel
