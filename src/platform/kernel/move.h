// DosMove: renames an entry without ever replacing another one.
#pragma once

namespace plat::kernel {

// Test hook: makes DosMove behave as on a file system that refuses renameat2's
// RENAME_NOREPLACE, so that the fallback (a hard link and an unlink for a file, a refusal for
// a directory) can be tested on any file system. Off by default.
void SimulateNoReplaceRefusedForTest(bool on);

}  // namespace plat::kernel
