// Text of the program's written to a terminal as the desktop shows a name: control characters,
// escape sequences, bytes that are not UTF-8 and the characters the desktop draws as
// placeholders are written as those very placeholders (`^[` for ESC, `\x9B` for a byte that is
// not UTF-8, `<U+200E>` for a bidi mark: see PlaceholderText), so that a name read in a report
// looks as it did in its window and none of its bytes acts on the terminal. Paths are written as
// the desktop draws them (PathPieceAt): the program's "\\" as "/", the drive prefix "C:" where a
// path begins as nothing, a host name's backslash as "\\". Line ends and tabs stay as they are:
// reports are lines. Everything else is written as it stands.
#pragma once

#include <cstddef>
#include <string_view>

namespace plat::term {

// Writes `text` made visible through `sink(ctx, bytes, n)`, in pieces. A UTF-8 sequence, a drive
// prefix or a name escape cut from what follows at the end of `text` is left for the next call
// unless `last`: returns how many bytes of `text` were taken. `before` is the byte written just
// before `text` ('\n' at the start). Async-signal-safe.
using Sink = void (*)(void* ctx, const char* bytes, size_t n);
size_t WriteVisible(std::string_view text, bool last, Sink sink, void* ctx, char before = '\n');

}  // namespace plat::term
