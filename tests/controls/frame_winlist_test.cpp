// The window list: every FCF_TASKLIST frame by title; switch with Enter or a click, close with
// Delete or a click on [x], leave with Esc or a click outside.
#include "frame_fixture.h"
#include "support/printers.h"

namespace frame_test {
namespace {

class FrameWindowList : public FrameDesktop {
 protected:
  void SetUp() override {
    FrameDesktop::SetUp();
    a = MakeFrame("Apple window");
    b = MakeFrame("Banana window");
    c = MakeFrame("Cherry window");
    untracked = MakeFrame("Hidden from list", kProgramFlags & ~FCF_TASKLIST);
    OnUi([&] { WinSetFocus(HWND_DESKTOP, c.frame); });
  }
  void Open() {
    desk.Key(VK_F9);
    ASSERT_TRUE(desk.WaitIdle());
    int col = 0;
    ASSERT_TRUE(Find("Window list", &col, &listTop)) << desk.ScreenText();
  }
  // An entry's line inside the open list (frame titles above it do not count).
  bool FindEntry(const std::string& title, int* col, int* row) {
    return Find(title, col, row, listTop + 1);
  }
  TestFrame a, b, c, untracked;
  int listTop = 0;  // the list's caption row
};

TEST_F(FrameWindowList, ListsTaskListFramesAndSwitchesByKeyboard) {
  Open();
  int col = 0;
  int rowA = 0, rowB = 0, rowC = 0;
  ASSERT_TRUE(FindEntry("Apple window", &col, &rowA));
  ASSERT_TRUE(FindEntry("Banana window", &col, &rowB));
  ASSERT_TRUE(FindEntry("Cherry window", &col, &rowC));
  EXPECT_EQ(rowA, listTop + 1);
  EXPECT_LT(rowA, rowB);
  EXPECT_LT(rowB, rowC);
  // Only frames made with FCF_TASKLIST are listed.
  for (int r = listTop; r <= rowC + 1; ++r)
    EXPECT_EQ(desk.Row(r).find("Hidden from list"), std::string::npos) << desk.Row(r);

  desk.Key(VK_UP);  // from Cherry (the frame it was opened from) to Banana
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Active(), b.frame);
  EXPECT_EQ(Focus(), b.child);
  EXPECT_FALSE(desk.ScreenContains("Window list"));
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(FrameWindowList, SwitchesAndClosesByMouseAndRestoresMinimized) {
  OnUi([&] { WinSetWindowPos(a.frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE); });
  OnUi([&] { WinSetFocus(HWND_DESKTOP, c.frame); });
  Open();
  int col = 0, row = 0;
  // Close Banana with its [x]: only its client hears of it, the list stays.
  ASSERT_TRUE(FindEntry("Banana window", &col, &row));
  const plat::Surface s = desk.Screen();
  int x = col;
  while (x < s.cols() && s.at(x, row).ch != U'x') ++x;
  desk.Click(x, row);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Closes(b.client), 1) << desk.ScreenText();
  EXPECT_TRUE(desk.ScreenContains("Window list"));

  // A click on Apple's line switches to it and restores it.
  ASSERT_TRUE(FindEntry("Apple window", &col, &row));
  desk.Click(col + 2, row);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Active(), a.frame);
  EXPECT_EQ(test_support::WsFlags(WinQueryWindowULong(a.frame, QWL_STYLE) & WS_MINIMIZED),
            test_support::WsFlags(0));
  EXPECT_GT(Rect(a.frame).rows, 1);
  EXPECT_FALSE(desk.ScreenContains("Window list"));

  // Esc and a click outside both leave without a change.
  Open();
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_FALSE(desk.ScreenContains("Window list"));
  Open();
  desk.Click(kCols - 1, kWorkRows - 1);  // the row below is the hint row's
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_FALSE(desk.ScreenContains("Window list"));
  EXPECT_EQ(Active(), a.frame);
  EXPECT_EQ(Closes(a.client) + Closes(c.client), 0);
}

TEST_F(FrameWindowList, FollowsNewTitlesAndDestroyedFrames) {
  Open();
  OnUi([&] { WinSetWindowText(b.frame, "Blueberry window"); });
  int col = 0, row = 0;
  EXPECT_TRUE(FindEntry("Blueberry window", &col, &row)) << desk.ScreenText();
  EXPECT_FALSE(FindEntry("Banana window", &col, &row));
  OnUi([&] { WinDestroyWindow(a.frame); });
  EXPECT_FALSE(FindEntry("Apple window", &col, &row)) << desk.ScreenText();
  EXPECT_TRUE(FindEntry("Cherry window", &col, &row));
  // Only one frame left in the list, and it can still be chosen.
  OnUi([&] { WinDestroyWindow(b.frame); });
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_FALSE(desk.ScreenContains("Window list"));
  EXPECT_EQ(Active(), c.frame);
}

TEST_F(FrameWindowList, NarrowListCutsTitlesWithAMarkAndShowsItsKeysOnlyWhole) {
  OnUi([&] { WinSetWindowText(c.frame, "TALVERO [/usr/share/doc/packages/very-long-name/apt]"); });
  // The list's rows on the screen, top to bottom.
  auto rows = [&] {
    std::vector<std::u32string> out;
    for (const plat::testing::TopWindow& w : desk.TopLevelWindows()) {
      if (!w.visible || w.title != "Window list") continue;
      for (int r = w.rect.row; r < w.rect.row + w.rect.rows; ++r)
        out.push_back(CellsAt(w.rect.col, r, w.rect.cols));
    }
    return out;
  };
  // The list at each size, one screen row per line.
  // clang-format off
  struct Step {
    int cols, rows;
    std::vector<std::u32string> list;
  } steps[] = {
      {40, 12, {U"┌─ Window list ────────────────────┐",
                U"│ Apple window                 [x] │",
                U"│ Banana window                [x] │",
                U"│ TALVERO [\u2026/apt]              [x] │",
                U"└─ Enter switch, Del close, Esc ───┘"}},
      // Too narrow for the whole hint: a shorter one, whole.
      {30, 12, {U"┌─ Window list ──────────────┐",
                U"│ Apple window           [x] │",
                U"│ Banana window          [x] │",
                U"│ TALVERO [\u2026/apt]        [x] │",
                U"└─ Enter, Del, Esc ──────────┘"}},
      // No room for the caption: none rather than part of it.
      {12, 8, {U"┌──────────┐",
               U"│ App\u2026 [x] │",
               U"│ Ban\u2026 [x] │",
               U"│ \u2026pt] [x] │",
               U"└─ Esc ────┘"}},
      {7, 8, {U"┌─────┐",
              U"│ [x] │",
              U"│ [x] │",
              U"│ [x] │",
              U"└─────┘"}},
  };
  // clang-format on
  desk.Key(VK_F9);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
    desk.Resize(s.cols, s.rows);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(rows(), s.list);
  }
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
}

// More frames than the screen has rows for: the list's right border is its scroll bar, and the
// mouse steps, pages and drags it without moving the highlight.
TEST_F(FrameWindowList, ALongListHasAScrollBarInItsBorder) {
  for (const char* t : {"Frame 4", "Frame 5", "Frame 6", "Frame 7", "Frame 8"}) MakeFrame(t);
  OnUi([&] { WinSetFocus(HWND_DESKTOP, a.frame); });
  desk.Resize(40, 11);  // six entries of eight shown, above the hint row
  ASSERT_TRUE(desk.WaitIdle());
  Open();
  plat::CellRect r{};
  for (const plat::testing::TopWindow& w : desk.TopLevelWindows())
    if (w.visible && w.title == "Window list") r = w.rect;
  auto list = [&] {
    std::vector<std::u32string> out;
    for (int row = r.row; row < r.row + r.rows; ++row) out.push_back(CellsAt(r.col, row, r.cols));
    return out;
  };
  const int bar = r.col + r.cols - 1;
  // clang-format off
  const std::vector<std::u32string> atTop = {
      U"┌─ Window list ──────────────────┐",
      U"│ Apple window               [x] ▲",
      U"│ Banana window              [x] █",
      U"│ Cherry window              [x] █",
      U"│ Frame 4                    [x] █",
      U"│ Frame 5                    [x] ░",
      U"│ Frame 6                    [x] ▼",
      U"└─ Enter switch, Del close, Esc ─┘"};
  const std::vector<std::u32string> atEnd = {
      U"┌─ Window list ──────────────────┐",
      U"│ Cherry window              [x] ▲",
      U"│ Frame 4                    [x] ░",
      U"│ Frame 5                    [x] █",
      U"│ Frame 6                    [x] █",
      U"│ Frame 7                    [x] █",
      U"│ Frame 8                    [x] ▼",
      U"└─ Enter switch, Del close, Esc ─┘"};
  // clang-format on
  EXPECT_EQ(list(), atTop);
  desk.Click(bar, r.row + 6);  // the down arrow
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(list()[1], U"│ Banana window              [x] ▲");
  desk.Click(bar, r.row + 1);  // the up arrow
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(list(), atTop);
  desk.Click(bar, r.row + 5);  // the trough below the thumb: a page, as far as the end
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(list(), atEnd);
  desk.Drag(bar, r.row + 4, bar, r.row + 1);  // the thumb, back to the top
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(list(), atTop);
  EXPECT_EQ(RoleAt(r.col + 2, r.row + 1), plat::Role::MenuHilite) << "the highlight stayed";
  desk.Key(VK_ENTER);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Active(), a.frame);
}

TEST_F(FrameWindowList, OpensFromTheSystemMenu) {
  desk.Key(VK_SPACE, KC_ALT);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Char(U'w');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_TRUE(desk.ScreenContains("Window list"));
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());
}

}  // namespace
}  // namespace frame_test
