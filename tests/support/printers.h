// How the tests' values read in a failure: cell rectangles as "(col,row colsxrows)", flag words
// as the names of their bits ("MIS_TEXT|MIS_SUBMENU"), not as numbers.
#pragma once

#include <ostream>
#include <string>

#include "desk_values.h"
#include "pmapi.h"

namespace plat {
// Found by gtest through the argument's namespace.
void PrintTo(const CellRect& r, std::ostream* os);
}  // namespace plat

namespace test_support {

// The flag sets tests compare. Each names its bits; a bit it does not know prints in hex.
enum class FlagSet { Record, ViewAttr, MenuStyle, MenuAttr, WindowStyle };

// A flag word of one set: compare two of them with EXPECT_EQ and a failure names the bits.
struct Flags {
  FlagSet set;
  ULONG value;
  bool operator==(const Flags& other) const { return value == other.value; }
};
std::string FlagNames(const Flags& f);
void PrintTo(const Flags& f, std::ostream* os);

// CRA_* of a record's flRecordAttr.
inline Flags CraFlags(ULONG v) { return {FlagSet::Record, v}; }
// CV_* and CA_* of a container's flWindowAttr.
inline Flags ViewFlags(ULONG v) { return {FlagSet::ViewAttr, v}; }
// MIS_* of a menu item's style, MIA_* of its attributes.
inline Flags MisFlags(ULONG v) { return {FlagSet::MenuStyle, v}; }
inline Flags MiaFlags(ULONG v) { return {FlagSet::MenuAttr, v}; }
// The WS_* bits of a window's style (the class's own low word prints in hex).
inline Flags WsFlags(ULONG v) { return {FlagSet::WindowStyle, v}; }

}  // namespace test_support
