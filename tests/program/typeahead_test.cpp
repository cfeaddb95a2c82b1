// Keys typed ahead while the program lags: all of them come before the program handles the first,
// and each still does what it would have done typed slowly (the edit F2 opens takes the name and
// the Enter after it; each Ctrl+W closes the window that is active by then).
#include <gtest/gtest.h>

#include "program_fixture.h"

using namespace talvero_test;

TEST(TypeAhead, KeysTypedAheadDoWhatTheyDoTypedSlowly) {
  struct Case {
    const char* name;
    int windows;                                            // open before the keys
    std::function<void(plat::testing::TestDesktop&)> keys;  // typed in one burst
    std::function<void(RunOnTree&)> check;
  } cases[] = {
      {"F2, a new name and Enter rename the record", 1,
       [](plat::testing::TestDesktop& desk) {
         desk.Key(VK_F2);
         desk.Key(VK_END);
         for (size_t i = 0; i < std::string("report.txt").size(); i++) desk.Key(VK_BACKSPACE);
         desk.Type("summary.txt");
         desk.Key(VK_ENTER);
       },
       [](RunOnTree& on) {
         EXPECT_TRUE(on.tree.Exists("summary.txt"));
         EXPECT_FALSE(on.tree.Exists("report.txt"));
         EXPECT_EQ(on.tree.Read("summary.txt"), "contents");
         EXPECT_EQ(EditField(on.w), NULLHANDLE) << "the edit has ended";
       }},
      {"five Ctrl+W with six windows close five", 6,
       [](plat::testing::TestDesktop& desk) {
         for (int i = 0; i < 5; i++) desk.Char(U'w', KC_CTRL);
       },
       [](RunOnTree& on) {
         EXPECT_TRUE(on.run.WaitWindowCount(1));
         EXPECT_FALSE(on.run.desk().Finished());
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunOnTree on([](const TempTree& t) {
      t.File("report.txt", "contents");
      for (const char* d : {"d1", "d2", "d3", "d4", "d5"}) t.Files(d, 1);
    });
    ASSERT_NE(on.w.hwndFrame, NULLHANDLE);
    for (int i = 1; i < k.windows; i++)
      ASSERT_NE(on.run.OpenChild(on.w, "d" + std::to_string(i)).hwndFrame, NULLHANDLE);
    ASSERT_TRUE(on.run.WaitWindowCount(static_cast<size_t>(k.windows)));
    if (k.windows == 1) {
      // The cursor onto the record, as a click puts it there.
      int col = 0;
      int row = 0;
      ASSERT_TRUE(on.run.desk().WaitIdle(kWaitMs));
      ASSERT_TRUE(FindOnScreen(on.run, "report.txt", &col, &row));
      on.run.desk().Click(col, row);
    }
    ASSERT_TRUE(on.run.desk().TypeAhead([&] { k.keys(on.run.desk()); }));
    ASSERT_TRUE(on.run.desk().WaitIdle(kWaitMs));
    EXPECT_TRUE(on.run.desk().MessageBoxes().empty()) << on.run.BoxText();
    k.check(on);
    EXPECT_EQ(on.Close(), 0);
  }
}
