// The compiled templates as the runtime table holds them: the tests' own scripts, two in one
// binary (the program's own menu is checked by the program's tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pmapi.h"
#include "resources/runtime/resource_table.h"
#include "support/printers.h"

namespace {

using plat::resources::FindMenu;

TEST(MenuTemplate, OnlyTheOwnModuleHasResources) {
  EXPECT_EQ(FindMenu(NULLHANDLE, 999), nullptr);
  EXPECT_EQ(FindMenu(static_cast<HMODULE>(5), 2000), nullptr);
}

TEST(MenuTemplate, SeveralScriptsInOneProgram) {
  // Both of the controls' test scripts are compiled into this binary.
  const auto* context = FindMenu(NULLHANDLE, 3000);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->count, 5u);
  EXPECT_EQ(std::string(context->items[0].text), "~View    ");
  const auto* menu = FindMenu(NULLHANDLE, 2200);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->count, 2u);
  EXPECT_EQ(std::string(menu->items[0].text), "A\\B \"q\" ~~x  ");
  EXPECT_EQ(std::string(menu->items[1].text), "  ");
  const auto* tests = FindMenu(NULLHANDLE, 2000);
  ASSERT_NE(tests, nullptr);
  EXPECT_EQ(test_support::MiaFlags(tests->items[1].attr), test_support::MiaFlags(MIA_DISABLED));
  EXPECT_EQ(test_support::MisFlags(tests->items[3].style), test_support::MisFlags(MIS_SEPARATOR));
  EXPECT_EQ(test_support::MisFlags(tests->items[5].style),
            test_support::MisFlags(MIS_TEXT | MIS_SYSCOMMAND));
}

}  // namespace
