#include "display/terminal/visible_text.h"

#include <cstring>

#include "display/surface.h"
#include "display/utf8.h"
#include "kernel/names.h"

namespace plat::term {

namespace {

// A UTF-8 sequence begun at the start of `rest` that bytes after `rest` may complete.
bool MayContinue(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead > 0xF4 || need <= rest.size()) return false;
  for (size_t i = 1; i < rest.size(); ++i) {
    if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// The start of a drive prefix ("C" or "C:") that the bytes after `rest` may complete.
bool MayBeginDrivePrefix(std::string_view rest) {
  return rest.size() < 3 && std::string_view("C:").substr(0, rest.size()) == rest;
}

// A name escape followed by nothing or by the start of a UTF-8 sequence: the character it
// escapes may come whole with the bytes after `rest`.
bool MayBeEscaping(std::string_view rest) {
  const std::string_view escape = kNameEscapeUtf8;
  if (rest.substr(0, escape.size()) != escape) return false;
  rest.remove_prefix(escape.size());
  return rest.empty() || MayContinue(rest);
}

}  // namespace

size_t WriteVisible(std::string_view text, bool last, Sink sink, void* ctx, char before) {
  size_t pos = 0, run = 0;  // [run, pos): characters written as they are
  while (pos < text.size()) {
    if (!last && MayContinue(text.substr(pos))) break;
    const bool pathMayBegin = PathMayBeginAfter(pos == 0 ? before : text[pos - 1]);
    if (!last && pathMayBegin && MayBeginDrivePrefix(text.substr(pos))) break;
    if (!last && MayBeEscaping(text.substr(pos))) break;
    char32_t ch = 0;
    char piece[kPlaceholderMax + 1];
    const size_t len = PathPieceAt(text, pos, pathMayBegin, true, &ch, piece);
    if (len > 0) {
      sink(ctx, text.data() + run, pos - run);
      if (ch != 0) {
        piece[0] = static_cast<char>(ch);  // "/" or "\\"
        piece[1] = '\0';
      }
      sink(ctx, piece, std::strlen(piece));
      pos += len;
      run = pos;
      continue;
    }
    const utf8::Unit u = utf8::Decode(text, pos);
    char placeholder[kPlaceholderMax];
    const bool layout = u.valid && (u.cp == '\n' || u.cp == '\t');
    const size_t n = layout ? 0 : PlaceholderText(u.cp, u.valid, placeholder);
    if (n > 0) {
      sink(ctx, text.data() + run, pos - run);
      sink(ctx, placeholder, n);
      run = pos + u.len;
    }
    pos += u.len;
  }
  sink(ctx, text.data() + run, pos - run);
  return pos;
}

}  // namespace plat::term
