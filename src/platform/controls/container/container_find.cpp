// Find as you type. Names are compared by the pieces the desktop draws them in (a character with
// the marks of its cluster, as DrawText puts them in one cell), each piece in normalization form
// C and case-folded, so that what the user reads on the screen is what matches: "É" typed finds
// "école" whether the name holds "é" or "e" and a combining accent. One keystroke looks at each
// record of the view at most once, starting from the cursor, and stops at the first match; an
// ASCII name costs a byte comparison per typed character until the first difference.
#include "controls/container/container_find.h"

#include <utf8proc.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "controls/container/container.h"
#include "core/desktop_clock.h"
#include "core/hints.h"
#include "display/characters.h"
#include "display/surface.h"
#include "display/utf8.h"

namespace plat::cnr {
namespace {

char AsciiFold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// One drawn piece as a search compares it: NFC and case-folded; a piece that is not UTF-8 (a
// stray byte of a name) as it is.
std::string Folded(std::string_view piece) {
  if (piece.size() == 1 && IsAscii(piece[0])) return std::string(1, AsciiFold(piece[0]));
  utf8proc_uint8_t* out = nullptr;
  const auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(piece.data()),
                   static_cast<utf8proc_ssize_t>(piece.size()), &out, options);
  if (n < 0) return std::string(piece);
  std::string folded(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  std::free(out);
  return folded;
}

// The end of the drawn piece at `pos`. An ASCII character followed by another (or by nothing)
// is a piece of its own: no mark joins it, and the scan of a plain name stays a byte loop.
size_t PieceEnd(std::string_view text, size_t pos) {
  if (IsAscii(text[pos]) && (pos + 1 == text.size() || IsAscii(text[pos + 1]))) return pos + 1;
  return DrawnPieceEnd(text, pos);
}

// The typed text in drawn pieces, each folded.
std::vector<std::string> TypedPieces(std::string_view typed) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos < typed.size();) {
    const size_t end = PieceEnd(typed, pos);
    out.push_back(Folded(typed.substr(pos, end - pos)));
    pos = end;
  }
  return out;
}

bool BeginsWith(std::string_view name, const std::vector<std::string>& typed) {
  size_t pos = 0;
  for (const std::string& t : typed) {
    if (pos >= name.size()) return false;
    const size_t end = PieceEnd(name, pos);
    if (end == pos + 1 && IsAscii(name[pos]) && t.size() == 1) {
      if (AsciiFold(name[pos]) != t[0]) return false;
    } else if (Folded(name.substr(pos, end - pos)) != t) {
      return false;
    }
    pos = end;
  }
  return true;
}

// A character that types into a search: one the desktop draws as itself.
bool Printable(char32_t ch) { return ch >= U' ' && ch <= 0x10FFFF && !IsDrawnAsPlaceholder(ch); }

// Keys that mean something of their own in the container when no search is on.
bool KeepsItsMeaning(const CnrData& d, char32_t ch) {
  return ch == U' ' || (CurrentView(d) == View::Tree && (ch == U'+' || ch == U'-'));
}

// The first record in the view's order, from the cursor's row (`fromCursor`) or the one after
// it, round to the cursor again, whose name begins with the search.
uint32_t Search(CnrData& d, bool fromCursor) {
  const auto& rows = Rows(d);
  const size_t n = rows.size();
  if (n == 0) return 0;
  const std::vector<std::string> typed = TypedPieces(d.find.typed);
  const int at = d.cursor ? RowOf(d, d.cursor) : -1;
  const size_t start = at < 0 ? 0 : (static_cast<size_t>(at) + (fromCursor ? 0 : 1)) % n;
  for (size_t k = 0; k < n; ++k) {
    const uint32_t node = rows[(start + k) % n];
    if (BeginsWith(TextOf(d, d.store.RecordAt(node)), typed)) return node;
  }
  return 0;
}

// The hint row shows what is being searched, "Find: abc". It goes with the search's end: the
// next key, a click, the focus leaving, or the container's next paint once the pause is over
// (RefreshFindNote). No timer is set for the pause alone, so that a search costs no wake-up of
// its own: until something is drawn again, the note may stand a little past its pause.
void ShowFindNote(CnrData& d) {
  if (d.find.typed.empty()) {
    if (d.find.noted) hints::SetHintNote(d.hwnd, {});
    d.find.noted = false;
    return;
  }
  hints::SetHintNote(d.hwnd, "Find: " + d.find.typed);
  d.find.noted = true;
}

}  // namespace

bool Finding(const CnrData& d) {
  return !d.find.typed.empty() && DesktopNow() - d.find.last < kFindPause;
}

uint32_t FindTyped(CnrData& d, char32_t ch, bool* used) {
  *used = false;
  if (!Printable(ch)) return 0;
  const bool going = Finding(d);
  if (!going && KeepsItsMeaning(d, ch)) return 0;
  *used = true;
  if (!going) d.find.typed.clear();
  utf8::Append(d.find.typed, ch);
  d.find.last = DesktopNow();
  ShowFindNote(d);
  // A longer search may still match the record it found; a new one goes on from there, so that
  // the same first letter after a pause finds the next name with it.
  return Search(d, going);
}

bool FindBackspace(CnrData& d) {
  if (!Finding(d)) return false;
  std::string& t = d.find.typed;
  size_t last = 0;
  for (size_t pos = 0; pos < t.size(); pos = PieceEnd(t, pos)) last = pos;
  t.erase(last);
  d.find.last = DesktopNow();
  ShowFindNote(d);
  return true;
}

void EndFind(CnrData& d) {
  d.find.typed.clear();
  ShowFindNote(d);
}

void RefreshFindNote(CnrData& d) {
  if (d.find.noted && !Finding(d)) EndFind(d);
}

std::string ContainerFindText(HWND cnr) {
  const CnrData* d = Data(cnr);
  return d && Finding(*d) ? d->find.typed : std::string();
}

}  // namespace plat::cnr
