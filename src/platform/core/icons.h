// File icons and system pointers: what kind of entry a pointer handle stands for.
#pragma once

#include "pmapi.h"

namespace plat {

// What a pointer handle shows (for drawing); None for an unknown handle.
enum class IconKind { None, Directory, Executable, Link, File, Question, Program };
IconKind IconKindOf(HPOINTER hptr);

}  // namespace plat
