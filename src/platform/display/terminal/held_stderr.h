// Standard error held while the desktop owns the terminal, and written out when it gives the
// terminal back.
//
// Held in an unlinked temporary file in $TMPDIR, so that even a crash loses nothing; when none
// can be made (TMPDIR unwritable, missing, not a directory), in an anonymous memory file of
// kMemoryHoldBytes that cannot grow: a write that does not fit in what is left fails whole (a
// shorter one after it may still fit), and what was dropped so is counted and noted at the end
// of what is written out (as is what a temporary file on a full file system could not take).
// Never through: the reports would land on the live desktop.
//
// Written out to a terminal, the held text is made visible (visible_text.h), so that a report
// naming a hostile file cannot retitle, clear or take over the terminal; written to a file or a
// pipe, the bytes are the program's, exactly.
//
// The state is process-wide and written only by the display thread before the restore record
// is armed (HoldStderr) and read once, by whichever restore runs (ReleaseHeldStderr), which may
// be a signal handler: everything here that runs after HoldStderr is async-signal-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace plat::term {

constexpr size_t kMemoryHoldBytes = size_t{1} << 20;

// Points descriptor 2 at a hold (a temporary file, else memory). False, with standard error
// left alone, only when neither can be made.
bool HoldStderr();

// Points descriptor 2 back at the standard error the process had and writes out what was held
// (escaped when that is a terminal). Does nothing when nothing is held. Async-signal-safe.
void ReleaseHeldStderr();

}  // namespace plat::term
