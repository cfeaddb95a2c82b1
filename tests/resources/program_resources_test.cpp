// The program's compiled resources as the runtime table holds them: its context menu
// (resources/talvero.rc) exactly as the program relies on it, and the frames' icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pmapi.h"
#include "resources/runtime/resource_table.h"

namespace {

using plat::resources::FindIcon;
using plat::resources::FindMenu;
using plat::resources::MenuItemDef;

// What one menu item must hold. For a submenu, children is the number of its direct items; for a
// plain item it is 0.
struct Expected {
  const char* text;
  USHORT id;
  USHORT style;
  size_t children;
};

// Compares one level of a menu, item by item and in order; submenus need a call of their own. The
// count is checked first because it bounds the indexing of want, and a mismatch there ends only
// this helper, not the calling test.
void ExpectItems(const MenuItemDef* items, size_t count, const std::vector<Expected>& want) {
  ASSERT_EQ(count, want.size());
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(std::string(items[i].text), want[i].text);
    EXPECT_EQ(items[i].id, want[i].id);
    EXPECT_EQ(items[i].attr, 0);
    EXPECT_EQ(items[i].count, want[i].children);
    EXPECT_EQ(items[i].style, want[i].style);
  }
}

TEST(ProgramResources, ContextMenuOfTheProgram) {
  const auto* menu = FindMenu(NULLHANDLE, 1000);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->codepage, 850);
  const USHORT sub = MIS_TEXT | MIS_SUBMENU;
  // Other Window is a submenu even though the template leaves it empty.
  ExpectItems(menu->items, menu->count,
              {{"~View    ", 1100, sub, 5},
               {"~Sort", 1200, sub, 3},
               {"~Other Window", 1300, sub, 0},
               {"~Create New Window", 1400, MIS_TEXT, 0},
               {"~Arrange", 1500, MIS_TEXT, 0}});
  // The order on the screen is not the order of the ids: 1103 comes first and 1101 third. The
  // tilde marks the mnemonic, which must be unique within a level, so Text/flowed uses "e" because
  // Tree/icon already has "t".
  ExpectItems(menu->items[0].items, menu->items[0].count,
              {{"~Tree/icon", 1103, MIS_TEXT, 0},
               {"~Name/flowed", 1102, MIS_TEXT, 0},
               {"~Icon", 1101, MIS_TEXT, 0},
               {"~Details", 1104, MIS_TEXT, 0},
               {"T~ext/flowed", 1105, MIS_TEXT, 0}});
  ExpectItems(menu->items[1].items, menu->items[1].count,
              {{"by ~Name", 1201, MIS_TEXT, 0},
               {"by ~Date/Time", 1202, MIS_TEXT, 0},
               {"by D~irectory Order", 1203, MIS_TEXT, 0}});
}

TEST(ProgramResources, IconOfTheFrames) {
  ASSERT_NE(FindIcon(NULLHANDLE, 1), nullptr);
  EXPECT_EQ(FindIcon(NULLHANDLE, 2), nullptr);
}

// A lookup needs both the module and the id to match. 999 is unknown in the program's own module,
// while 1000 and 1 exist there but must not be found under another module handle.
TEST(ProgramResources, OnlyTheProgramsOwnModuleHasResources) {
  EXPECT_EQ(FindMenu(NULLHANDLE, 999), nullptr);
  EXPECT_EQ(FindMenu(static_cast<HMODULE>(5), 1000), nullptr);
  EXPECT_EQ(FindIcon(static_cast<HMODULE>(5), 1), nullptr);
}

}  // namespace
