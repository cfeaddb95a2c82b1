// An alternate signal stack for the calling thread, so that the fatal-signal handler, which gives
// the terminal back, still runs when the thread's own stack is used up (a stack overflow).
//
// Every platform thread takes one when it starts: the threads DosCreateThread makes, the display
// thread, and the thread that opens the terminal desktop (the program's main thread). A thread
// that already has one (a sanitizer gives its threads their own) keeps it.
#pragma once

namespace plat::term {

// Gives the calling thread an alternate signal stack for the rest of its life, unless it has
// one. It is taken down (and freed) when the thread ends.
void EnsureSignalStack();

}  // namespace plat::term
