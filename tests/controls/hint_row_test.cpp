// The hint row at the bottom of the screen: the keys of where the keys go now (a container, the
// frame, a menu, the edit field, a message box, a frame being moved or sized, the window list),
// cut to the screen's width by whole hints, a click on a hint giving its key, a note at its
// start, and its row given back to the windows below 10 rows.
#include "core/hint_row.h"

#include <atomic>
#include <string>
#include <vector>

#include "core/hints.h"
#include "frame_fixture.h"
#include "support/desk_ui.h"
#include "support/ui_jobs.h"

namespace frame_test {
namespace {

using plat::CellRect;
using plat::Role;

constexpr char kContainerKeys[] =
    "F1 Help  F2 Rename  Shift+F10 Menu  Enter Open  F6 Next  F9 Windows  Ctrl+W Close";
constexpr char kMenuKeys[] = "Enter Choose  Esc Close  Down Next  Up Previous";

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class HintRow : public FrameDesktop {
 protected:
  // The screen's bottom rows as the user reads them (trailing blanks cut), after it settled.
  std::string Bottom(int rows = 1) {
    EXPECT_TRUE(desk.WaitIdle());
    const plat::Surface s = desk.Screen();
    return desk_ui::ScreenRegion(s, 0, s.rows() - rows, s.cols(), rows);
  }
  std::string HintText() {
    std::string row = Bottom();
    if (!row.empty() && row.back() == '\n') row.pop_back();
    return row;
  }
  // A click on the hint row's cell under the first letter of `text`.
  void ClickHint(const std::string& text) {
    ASSERT_TRUE(desk.WaitIdle());
    const plat::Surface s = desk.Screen();
    int col = 0, row = 0;
    ASSERT_TRUE(Find(text, &col, &row, s.rows() - 1)) << "no hint " << text << "\n" << Bottom();
    desk.Click(col, row);
    ASSERT_TRUE(desk.WaitIdle());
  }
  // Opens a message box on the user-interface thread; its answer comes to *answer.
  void OpenBox(ULONG style, std::atomic<ULONG>* answer) {
    answer->store(0);
    ASSERT_TRUE(test_support::PostJob(runner_, [style, answer] {
      answer->store(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Sure?", "Box", 0, style));
    }));
    ASSERT_TRUE(desk.WaitFor([&] { return desk.MessageBoxes().size() == 1; }));
  }
  bool WindowListShown() { return desk.ScreenContains("Window list"); }
};

TEST_F(HintRow, EachPlaceTheKeysGoShowsItsOwnKeys) {
  MakeFrame("Other");
  TestFrame t = MakeFrameWithContainer("List");
  // The container: its keys and the frame's, each key in a look of its own.
  EXPECT_EQ(HintText(), kContainerKeys);
  EXPECT_EQ(RoleAt(0, kRows - 1), Role::HintKey);  // "F1"
  EXPECT_EQ(RoleAt(3, kRows - 1), Role::Hint);     // "Help"
  EXPECT_EQ(RoleAt(kCols - 1, kRows - 1), Role::Hint);

  // A window inside the frame that has no hints of its own shows the frame's.
  OnUi([&] { WinSetFocus(HWND_DESKTOP, t.child2); });
  EXPECT_EQ(HintText(), "F1 Help  F10 Window menu  F6 Next  F9 Windows  Ctrl+W Close");
  OnUi([&] { WinSetFocus(HWND_DESKTOP, t.child); });

  // Menus: the system menu, and the context menu of the container.
  desk.Key(VK_F10);
  EXPECT_EQ(HintText(), kMenuKeys);
  desk.Key(VK_ESC);
  EXPECT_EQ(HintText(), kContainerKeys);
  desk.Key(VK_F10, KC_SHIFT);
  EXPECT_EQ(HintText(), kMenuKeys);
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());

  // The edit field.
  HWND mle = NULLHANDLE;
  OnUi([&] {
    mle = WinCreateWindow(t.client, WC_MLE, "name", WS_VISIBLE, 0, 0, 80, 16, t.client, HWND_TOP,
                          40, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, mle);
  });
  EXPECT_EQ(HintText(), "Enter Done  Esc Cancel  Ctrl+Z Undo");
  OnUi([&] {
    WinDestroyWindow(mle);
    WinSetFocus(HWND_DESKTOP, t.child);
  });
  EXPECT_EQ(HintText(), kContainerKeys);

  // Moving and sizing by keyboard, and the window list.
  OnUi([&] { WinSendMsg(t.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MOVE), MPVOID); });
  EXPECT_EQ(HintText(), "Enter Keep  Esc Cancel  Left  Right  Up  Down");
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitIdle());  // the key before the job that follows
  OnUi([&] { WinSendMsg(t.frame, WM_SYSCOMMAND, MPFROMSHORT(SC_SIZE), MPVOID); });
  EXPECT_EQ(HintText(),
            "Enter Keep  Esc Cancel  Right Wider  Left Narrower  Down Taller  Up Shorter");
  desk.Key(VK_ESC);
  EXPECT_EQ(HintText(), kContainerKeys);
  desk.Key(VK_F9);
  EXPECT_EQ(HintText(), "Enter Switch  Delete Close window  Down Next  Up Previous  Esc Back");
  desk.Key(VK_ESC);

  // Message boxes, by their buttons: Esc is named where it chooses one.
  std::atomic<ULONG> answer{0};
  OpenBox(MB_OK, &answer);
  EXPECT_EQ(HintText(), "Enter Choose  Esc Close");
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitFor([&] { return answer.load() == MBID_OK; }));
  OpenBox(MB_YESNOCANCEL, &answer);
  EXPECT_EQ(HintText(), "Enter Choose  Tab Next button  Esc Cancel");
  desk.Key(VK_ESC);
  ASSERT_TRUE(desk.WaitFor([&] { return answer.load() == MBID_CANCEL; }));
  OpenBox(MB_YESNO, &answer);
  EXPECT_EQ(HintText(), "Enter Choose  Tab Next button");
  desk.Char(U'n');
  ASSERT_TRUE(desk.WaitFor([&] { return answer.load() == MBID_NO; }));
  EXPECT_EQ(HintText(), kContainerKeys);
}

TEST_F(HintRow, ANarrowScreenDropsWholeHintsFromTheEnd) {
  MakeFrameWithContainer("List");
  const struct {
    int cols;
    const char* row;
  } cases[] = {
      {81, kContainerKeys},
      {80, "F1 Help  F2 Rename  Shift+F10 Menu  Enter Open  F6 Next  F9 Windows"},
      {34, "F1 Help  F2 Rename  Shift+F10 Menu"},  // the third ends on the last cell
      {33, "F1 Help  F2 Rename"},
      {7, "F1 Help"},
      {6, ""},  // not even the first: nothing is cut mid-word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    desk.Resize(c.cols, 20);
    EXPECT_EQ(HintText(), c.row);
  }
}

TEST_F(HintRow, MinimizedBarsAndMaximizedFramesLeaveTheRowFree) {
  TestFrame a = MakeFrameWithContainer("Apple");
  TestFrame b = MakeFrameWithContainer("Banana");
  OnUi([&] { WinSetWindowPos(a.frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE); });
  // The minimized bar sits right above the hint row.
  EXPECT_EQ(Bottom(2), std::string("[-] Apple         [=][^]\n") + kContainerKeys + "\n");
  OnUi([&] { WinSetWindowPos(b.frame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE); });
  EXPECT_EQ(Rect(b.frame), (CellRect{0, 0, kCols, kRows - 1}));
  EXPECT_EQ(Bottom(2), "└" + Repeat("─", kCols - 2) + "┘\n" + kContainerKeys + "\n");
}

TEST_F(HintRow, BelowTenRowsTheRowHidesAndGivesItsRowBack) {
  TestFrame t = MakeFrameWithContainer("List");
  OnUi([&] { WinSetWindowPos(t.frame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE); });
  desk.Resize(60, 10);
  EXPECT_EQ(HintText(), "F1 Help  F2 Rename  Shift+F10 Menu  Enter Open  F6 Next");
  EXPECT_EQ(Rect(t.frame), (CellRect{0, 0, 60, 9}));
  desk.Resize(60, 9);
  EXPECT_EQ(HintText(), "└" + Repeat("─", 58) + "┘");
  EXPECT_EQ(Rect(t.frame), (CellRect{0, 0, 60, 9}));
  // No row, no clicks: a press on the bottom row is the frame's (its border).
  desk.Click(0, 8);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_FALSE(WindowListShown());
  EXPECT_EQ(Closes(t.client), 0);
  desk.Resize(60, 10);
  EXPECT_EQ(HintText(), "F1 Help  F2 Rename  Shift+F10 Menu  Enter Open  F6 Next");
}

TEST_F(HintRow, AClickOnAHintGivesItsKeyWhereTheKeysGo) {
  TestFrame other = MakeFrameWithContainer("Other");
  TestFrame t = MakeFrameWithContainer("List");
  ASSERT_EQ(Active(), t.frame);

  // Between two hints, a click is nothing.
  desk.Click(7, kRows - 1);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Active(), t.frame);
  EXPECT_FALSE(WindowListShown());

  // To the container, whose frame takes the keys it does not use.
  ClickHint("F6 Next");
  EXPECT_EQ(Active(), other.frame);
  ClickHint("F6 Next");
  EXPECT_EQ(Active(), t.frame);

  // To the window list, which holds the capture: a click on the row is no click outside it.
  ClickHint("F9 Windows");
  ASSERT_TRUE(WindowListShown());
  ClickHint("Up Previous");
  ClickHint("Enter Switch");
  EXPECT_FALSE(WindowListShown());
  EXPECT_EQ(Active(), other.frame);
  ClickHint("F6 Next");
  ASSERT_EQ(Active(), t.frame);

  // To a menu, then to the frame being sized: the system menu's Size, one cell wider, kept.
  const CellRect was = Rect(t.frame);
  desk.Key(VK_F10);
  ClickHint("Down Next");
  ClickHint("Enter Choose");
  EXPECT_EQ(HintText(),
            "Enter Keep  Esc Cancel  Right Wider  Left Narrower  Down Taller  Up Shorter");
  ClickHint("Right Wider");
  ClickHint("Enter Keep");
  EXPECT_EQ(Rect(t.frame), (CellRect{was.col, was.row, was.cols + 1, was.rows}));
  EXPECT_EQ(HintText(), kContainerKeys);

  // To a message box: the next button, then chosen.
  std::atomic<ULONG> answer{0};
  OpenBox(MB_YESNO, &answer);
  ClickHint("Tab Next button");
  ClickHint("Enter Choose");
  ASSERT_TRUE(desk.WaitFor([&] { return answer.load() == MBID_NO; }));

  // A close key, as Ctrl+W: the client hears the close request.
  ClickHint("Ctrl+W Close");
  EXPECT_EQ(Closes(t.client), 1);
  EXPECT_EQ(Closes(other.client), 0);
}

TEST_F(HintRow, ANoteShowsAtTheStartWithTheHintsOfItsWindow) {
  TestFrame t = MakeFrameWithContainer("List");
  // Set from a thread other than the container's own.
  plat::hints::SetHintNote(t.child, "Find: abc");
  EXPECT_EQ(HintText(), std::string("Find: abc  ") + kContainerKeys);
  EXPECT_EQ(RoleAt(0, kRows - 1), Role::HintKey);
  // A click on the note is nothing.
  desk.Click(2, kRows - 1);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Closes(t.client), 0);
  EXPECT_FALSE(WindowListShown());
  // Where the keys go elsewhere, the note is not shown.
  desk.Key(VK_F10);
  EXPECT_EQ(HintText(), kMenuKeys);
  desk.Key(VK_ESC);
  EXPECT_EQ(HintText(), std::string("Find: abc  ") + kContainerKeys);
  // A note is text from outside: drawn safely, and cut with the mark when it alone is too long.
  plat::hints::SetHintNote(t.child, "Find: a\x1b[31m");
  EXPECT_EQ(HintText().substr(0, 19), "Find: a^[[31m  F1 H");
  desk.Resize(12, 20);
  plat::hints::SetHintNote(t.child, "Find: abcdefghijkl");
  EXPECT_EQ(HintText(), "Find: abcde\u2026");
  plat::hints::SetHintNote(t.child, "");
  EXPECT_EQ(HintText(), "F1 Help");
}

TEST_F(HintRow, DrawnAgainUnchangedItCoversWhatTheWindowsLeftOnItsRowAsTheFirstDrawingDid) {
  // The display draws the row every frame over the windows' bottom row, most often with the same
  // hints: each drawing must give the whole row, whatever lay there.
  TestFrame t = MakeFrameWithContainer("List");
  plat::hints::SetHintNote(t.child, "Find: \u65e5\u672c");
  ASSERT_TRUE(desk.WaitIdle());
  plat::Surface first(kCols, kRows, plat::Cell{U' ', Role::Desktop, plat::kAttrNone});
  plat::hints::Draw(first);
  plat::Surface again(kCols, kRows, plat::Cell{U'x', Role::Window, plat::kAttrBold});
  again.Put(kCols - 1, kRows - 1, U'\u65e5', Role::Window);  // no room: a blank
  again.Put(5, kRows - 1, U'\u65e5', Role::Window);  // a wide character the note's text splits
  again.ClearChangedRows();
  plat::hints::Draw(again);
  for (int col = 0; col < kCols; ++col) {
    ASSERT_EQ(again.at(col, kRows - 1), first.at(col, kRows - 1)) << "cell " << col;
  }
  EXPECT_TRUE(again.RowChanged(kRows - 1));
  EXPECT_EQ(again.at(0, kRows - 2).ch, U'x') << "only the bottom row is drawn";
}

}  // namespace
}  // namespace frame_test
