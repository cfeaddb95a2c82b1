/*
 * Turns cell rectangles and flag words into readable text for test failures. A flag word carries
 * the set it belongs to, which selects a table of named bits. FlagNames walks that table, collects
 * the names that apply and adds whatever is left over in hex, so no set bit goes unreported.
 */
#include "support/printers.h"

#include <cstdio>
#include <span>

namespace plat {

void PrintTo(const CellRect& r, std::ostream* os) {
  *os << "(" << r.col << "," << r.row << " " << r.cols << "x" << r.rows << ")";
}

}  // namespace plat

namespace test_support {
namespace {

struct Bit {
  ULONG value;
  const char* name;
};

// Takes value and text from the same token, so a name cannot differ from its constant. The #
// operator uses the argument as written, before it is expanded to a number.
#define TALVERO_BIT(name) \
  { name, #name }
// The order of the entries in these tables is the order of the names in the output.
constexpr Bit kRecordBits[] = {
    TALVERO_BIT(CRA_SELECTED),       TALVERO_BIT(CRA_TARGET),   TALVERO_BIT(CRA_CURSORED),
    TALVERO_BIT(CRA_INUSE),          TALVERO_BIT(CRA_FILTERED), TALVERO_BIT(CRA_DROPONABLE),
    TALVERO_BIT(CRA_RECORDREADONLY), TALVERO_BIT(CRA_EXPANDED), TALVERO_BIT(CRA_COLLAPSED),
    TALVERO_BIT(CRA_SOURCE),
};
constexpr Bit kViewBits[] = {
    TALVERO_BIT(CV_TEXT),
    TALVERO_BIT(CV_NAME),
    TALVERO_BIT(CV_ICON),
    TALVERO_BIT(CV_DETAIL),
    TALVERO_BIT(CV_FLOW),
    TALVERO_BIT(CV_MINI),
    TALVERO_BIT(CV_TREE),
    TALVERO_BIT(CV_GRID),
    TALVERO_BIT(CA_CONTAINERTITLE),
    TALVERO_BIT(CA_TITLESEPARATOR),
    TALVERO_BIT(CA_TITLELEFT),
    TALVERO_BIT(CA_TITLERIGHT),
    TALVERO_BIT(CA_TITLECENTER),
    TALVERO_BIT(CA_OWNERDRAW),
    TALVERO_BIT(CA_DETAILSVIEWTITLES),
    TALVERO_BIT(CA_ORDEREDTARGETEMPH),
    TALVERO_BIT(CA_DRAWBITMAP),
    TALVERO_BIT(CA_DRAWICON),
    TALVERO_BIT(CA_TITLEREADONLY),
    TALVERO_BIT(CA_OWNERPAINTBACKGROUND),
    TALVERO_BIT(CA_MIXEDTARGETEMPH),
    TALVERO_BIT(CA_TREELINE),
};
constexpr Bit kMenuStyleBits[] = {
    TALVERO_BIT(MIS_TEXT),       TALVERO_BIT(MIS_BITMAP),
    TALVERO_BIT(MIS_SEPARATOR),  TALVERO_BIT(MIS_OWNERDRAW),
    TALVERO_BIT(MIS_SUBMENU),    TALVERO_BIT(MIS_MULTMENU),
    TALVERO_BIT(MIS_SYSCOMMAND), TALVERO_BIT(MIS_HELP),
    TALVERO_BIT(MIS_STATIC),     TALVERO_BIT(MIS_BUTTONSEPARATOR),
    TALVERO_BIT(MIS_BREAK),      TALVERO_BIT(MIS_BREAKSEPARATOR),
};
constexpr Bit kMenuAttrBits[] = {
    TALVERO_BIT(MIA_NODISMISS), TALVERO_BIT(MIA_FRAMED),  TALVERO_BIT(MIA_CHECKED),
    TALVERO_BIT(MIA_DISABLED),  TALVERO_BIT(MIA_HILITED),
};
constexpr Bit kWindowStyleBits[] = {
    TALVERO_BIT(WS_VISIBLE),      TALVERO_BIT(WS_DISABLED),   TALVERO_BIT(WS_CLIPCHILDREN),
    TALVERO_BIT(WS_CLIPSIBLINGS), TALVERO_BIT(WS_PARENTCLIP), TALVERO_BIT(WS_SAVEBITS),
    TALVERO_BIT(WS_SYNCPAINT),    TALVERO_BIT(WS_MINIMIZED),  TALVERO_BIT(WS_MAXIMIZED),
};
#undef TALVERO_BIT

// The spans point to constant arrays with static lifetime, so they stay valid after the return. A
// value outside the enumeration gives an empty span, and its flags then print entirely in hex.
std::span<const Bit> BitsOf(FlagSet set) {
  switch (set) {
    case FlagSet::Record:
      return kRecordBits;
    case FlagSet::ViewAttr:
      return kViewBits;
    case FlagSet::MenuStyle:
      return kMenuStyleBits;
    case FlagSet::MenuAttr:
      return kMenuAttrBits;
    case FlagSet::WindowStyle:
      return kWindowStyleBits;
  }
  return {};
}

std::string Hex(ULONG v) {
  char buf[16];
  // The cast matches %lx whatever type ULONG is. A 32-bit value needs at most 10 characters and
  // the terminator, which fits the buffer.
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
  return buf;
}

}  // namespace

std::string FlagNames(const Flags& f) {
  std::string out;
  // Holds the bits not yet named. Matching tests f.value instead, so entries that share a bit
  // would each still be found.
  ULONG rest = f.value;
  for (const Bit& b : BitsOf(f.set)) {
    // All bits of an entry must be set, not just one of them.
    if ((f.value & b.value) != b.value) continue;
    out += (out.empty() ? "" : "|") + std::string(b.name);
    rest &= ~b.value;
  }
  // A style of MIS_TEXT plus a bit 0x4000 that has no entry reads "MIS_TEXT|0x4000".
  if (rest != 0) out += (out.empty() ? "" : "|") + Hex(rest);
  // A word without any bits prints as "0", so the failure message does not show a blank.
  return out.empty() ? "0" : out;
}

void PrintTo(const Flags& f, std::ostream* os) { *os << FlagNames(f); }

}  // namespace test_support
