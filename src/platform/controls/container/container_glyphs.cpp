// Icon glyphs and line characters of the container, in UTF-8 or, when the terminal's character
// set is not UTF-8, in plain ASCII.
#include <langinfo.h>

#include <atomic>
#include <clocale>
#include <cstring>

#include "controls/container/container.h"
#include "core/icons.h"
#include "desk_values.h"

namespace plat::cnr {

namespace {
// -1: ask the locale; 0 or 1: set by SetGlyphSet. Atomic: tests set it from their own thread.
std::atomic<int> g_forced{-1};
}  // namespace

void SetGlyphSet(int utf8) { g_forced.store(utf8, std::memory_order_relaxed); }

bool Utf8Glyphs() {
  const int forced = g_forced.load(std::memory_order_relaxed);
  if (forced >= 0) return forced != 0;
  // Asked once for the process; the locale is the user's, as the terminal shows it.
  static const bool utf8 = [] {
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  }();
  return utf8;
}

Glyph IconGlyph(HPOINTER hptr) {
  const bool u = Utf8Glyphs();
  switch (IconKindOf(hptr)) {
    case IconKind::Directory:
      return {u ? "\u25A0" : "/", Role::IconDir};
    case IconKind::Executable:
    case IconKind::Program:
      return {u ? "\u25C6" : "*", Role::IconExe};
    case IconKind::Link:
      return {u ? "\u2197" : "@", Role::IconLink};
    case IconKind::File:
      return {u ? "\u25A1" : "-", Role::IconFile};
    case IconKind::Question:
      return {"?", Role::IconUnknown};
    case IconKind::None:
      break;
  }
  return {hptr ? "?" : " ", Role::IconUnknown};
}

const LineChars& Lines() {
  static const LineChars utf8{"\u2502", "\u251C", "\u2514", "\u2500", "-", "+"};
  static const LineChars ascii{"|", "|", "`", "-", "-", "+"};
  return Utf8Glyphs() ? utf8 : ascii;
}

}  // namespace plat::cnr
