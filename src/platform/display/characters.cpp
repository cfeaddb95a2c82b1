// Widths and classes of code points, from libutf8proc. The widths are the ones terminals use
// (East Asian wide and fullwidth characters and emoji take 2 cells, nonspacing marks and format
// characters 0, spacing marks 1), whatever the process locale says.
#include "display/characters.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "display/clusters.h"
#include "display/surface.h"
#include "display/utf8.h"
#include "kernel/names.h"

namespace plat {
namespace {

bool IsCodePoint(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

bool IsMark(utf8proc_category_t c) {
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

}  // namespace

int CellWidth(char32_t ch) {
  if (ch < 0x0300) return 1;  // ASCII and Latin-1: the common case
  if (IsClusterCell(ch)) return ClusterCellWidth(ch);
  if (!IsCodePoint(ch)) return 1;
  const auto c = static_cast<utf8proc_int32_t>(ch);
  const int width = utf8proc_charwidth(c);
  // A spacing mark (a Devanagari vowel sign) takes a cell of its own on terminals, as the C
  // library's wcwidth gives it; the screen must count as the terminal does.
  if (width == 0 && utf8proc_category(c) == UTF8PROC_CATEGORY_MC) return 1;
  return width;
}

bool IsDrawnAsPlaceholder(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return true;
  if (cp < 0x7F) return false;
  // Below the marks every code point is assigned; only C1 and the soft hyphen show nothing.
  if (cp < 0x0300) return cp <= 0x9F || cp == 0xAD;
  if (!IsCodePoint(cp)) return true;
  if (cp == kBackslashStandIn) return false;
  const auto c = static_cast<utf8proc_int32_t>(cp);
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_CN:  // unassigned, and the noncharacters
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return utf8proc_get_property(c)->ignorable;
  }
}

bool JoinsCluster(char32_t prev, char32_t cp) {
  if (!IsCodePoint(prev) || !IsCodePoint(cp) || cp < 0x0300) return false;
  const auto c = static_cast<utf8proc_int32_t>(cp);
  if (!IsMark(utf8proc_category(c)) || IsDrawnAsPlaceholder(cp)) return false;
  utf8proc_int32_t state = 0;
  return !utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev), c, &state);
}

char32_t PrecomposedForm(std::string_view cluster) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t len =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(cluster.data()),
                   static_cast<utf8proc_ssize_t>(cluster.size()), &composed,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(composed, &std::free);
  if (len <= 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(composed), static_cast<size_t>(len));
  const utf8::Unit u = utf8::Decode(text, 0);
  return u.valid && u.len == text.size() ? u.cp : 0;
}

}  // namespace plat
