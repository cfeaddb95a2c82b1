// The container's scroll bars: golden screens of views with their bars at the top, in the
// middle and at the end, and tables of mouse sequences on them (arrows step, the trough pages,
// the thumb drags; the cursor and the selection stay).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "container_harness.h"
#include "controls/container/container.h"

namespace cnr_test {
namespace {

class ContainerScrollBars : public GlyphCnrDesk {
 protected:
  // The whole screen, trailing blanks cut.
  std::string Screen() {
    std::string out;
    for (int r = 0; r < kRows; ++r) {
      std::string line = Row(r);
      line.erase(line.find_last_not_of(' ') + 1);
      out += line + "\n";
    }
    return out;
  }
  // On the UI thread: appends records r0 .. r<count - 1>.
  void AddNumbered(int count) {
    for (int i = 0; i < count; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "r%d", i);
      Add(n);
    }
  }
  void ScrollToRow(int top) {
    Ui([&] {
      plat::cnr::CnrData* d = plat::cnr::Data(cnr);
      d->top = top;
      plat::cnr::ClampScroll(*d);
      plat::cnr::Redraw(*d);
    });
  }
  int Top() {
    int top = -1;
    Ui([&] { top = plat::cnr::Data(cnr)->top; });
    return top;
  }
  int Left() {
    int left = -1;
    Ui([&] { left = plat::cnr::Data(cnr)->left; });
    return left;
  }
};

// 30 rows in a window of 12: the thumb is 4 cells of the 10 between the arrows.
TEST_F(ContainerScrollBars, AListShowsWhereItIsAtTheTopInTheMiddleAndAtTheEnd) {
  Ui([&] {
    AddNumbered(30);
    SetView(CV_TEXT);
  });
  EXPECT_EQ(Screen(),
            "r0                                     ▲\n"
            "r1                                     █\n"
            "r2                                     █\n"
            "r3                                     █\n"
            "r4                                     █\n"
            "r5                                     ░\n"
            "r6                                     ░\n"
            "r7                                     ░\n"
            "r8                                     ░\n"
            "r9                                     ░\n"
            "r10                                    ░\n"
            "r11                                    ▼\n");
  ScrollToRow(9);
  EXPECT_EQ(Screen(),
            "r9                                     ▲\n"
            "r10                                    ░\n"
            "r11                                    ░\n"
            "r12                                    ░\n"
            "r13                                    █\n"
            "r14                                    █\n"
            "r15                                    █\n"
            "r16                                    █\n"
            "r17                                    ░\n"
            "r18                                    ░\n"
            "r19                                    ░\n"
            "r20                                    ▼\n");
  ScrollToRow(18);
  EXPECT_EQ(Screen(),
            "r18                                    ▲\n"
            "r19                                    ░\n"
            "r20                                    ░\n"
            "r21                                    ░\n"
            "r22                                    ░\n"
            "r23                                    ░\n"
            "r24                                    ░\n"
            "r25                                    █\n"
            "r26                                    █\n"
            "r27                                    █\n"
            "r28                                    █\n"
            "r29                                    ▼\n");
  EXPECT_EQ(CellAt(39, 1).role, plat::Role::Separator);
}

TEST_F(ContainerScrollBars, TheDetailsViewsBarRunsBesideTheRowsBelowTheHeadings) {
  static char title[] = "Files";
  Ui([&] {
    AddColumns();
    AddNumbered(40);
    SetView(CV_DETAIL | CA_DETAILSVIEWTITLES | CA_CONTAINERTITLE | CA_TITLESEPARATOR, title);
  });
  ScrollToRow(12);
  EXPECT_EQ(Screen(),
            "                 Files\n"
            "----------------------------------------\n"
            "Icon|   Name   |   Size   |   Date\n"
            "----|----------|----------|----------\n"
            " ?  |r12       |         0|0000-00-00  ▲\n"
            " ?  |r13       |         0|0000-00-00  ░\n"
            " ?  |r14       |         0|0000-00-00  ░\n"
            " ?  |r15       |         0|0000-00-00  █\n"
            " ?  |r16       |         0|0000-00-00  ░\n"
            " ?  |r17       |         0|0000-00-00  ░\n"
            " ?  |r18       |         0|0000-00-00  ░\n"
            " ?  |r19       |         0|0000-00-00  ▼\n");
}

TEST_F(ContainerScrollBars, TheTreeAndTheIconViewGetABarToo) {
  Ui([&] {
    AddNumbered(60);
    SetView(CV_TREE | CV_TEXT);
  });
  EXPECT_EQ(Screen(),
            "  ? r0                                 ▲\n"
            "  ? r1                                 █\n"
            "  ? r2                                 █\n"
            "  ? r3                                 ░\n"
            "  ? r4                                 ░\n"
            "  ? r5                                 ░\n"
            "  ? r6                                 ░\n"
            "  ? r7                                 ░\n"
            "  ? r8                                 ░\n"
            "  ? r9                                 ░\n"
            "  ? r10                                ░\n"
            "  ? r11                                ▼\n");
  // Two places a grid row: 30 grid rows, 6 of them shown from the eleventh.
  Ui([&] { SetView(CV_ICON); });
  ScrollToRow(10);
  EXPECT_EQ(Screen(),
            "       ?               ?               ▲\n"
            "      r20             r21              ░\n"
            "       ?               ?               ░\n"
            "      r22             r23              ░\n"
            "       ?               ?               █\n"
            "      r24             r25              █\n"
            "       ?               ?               ░\n"
            "      r26             r27              ░\n"
            "       ?               ?               ░\n"
            "      r28             r29              ░\n"
            "       ?               ?               ░\n"
            "      r30             r31              ▼\n");
}

// 120 names in columns of eleven (the twelfth row holds the bar): eleven columns, 57 cells.
TEST_F(ContainerScrollBars, AFlowedViewWiderThanTheWindowHasABarAlongItsBottom) {
  Ui([&] {
    AddNumbered(120);
    SetView(CV_TEXT | CV_FLOW);
  });
  EXPECT_EQ(Screen(),
            "r0   r11  r22  r33  r44  r55  r66  r77\n"
            "r1   r12  r23  r34  r45  r56  r67  r78\n"
            "r2   r13  r24  r35  r46  r57  r68  r79\n"
            "r3   r14  r25  r36  r47  r58  r69  r80\n"
            "r4   r15  r26  r37  r48  r59  r70  r81\n"
            "r5   r16  r27  r38  r49  r60  r71  r82\n"
            "r6   r17  r28  r39  r50  r61  r72  r83\n"
            "r7   r18  r29  r40  r51  r62  r73  r84\n"
            "r8   r19  r30  r41  r52  r63  r74  r85\n"
            "r9   r20  r31  r42  r53  r64  r75  r86\n"
            "r10  r21  r32  r43  r54  r65  r76  r87\n"
            "◂████████████████████████████░░░░░░░░░░▸\n");
  Ui([&] {
    plat::cnr::CnrData* d = plat::cnr::Data(cnr);
    d->left = 3;
    plat::cnr::ClampScroll(*d);
    plat::cnr::Redraw(*d);
  });
  EXPECT_EQ(Screen(),
            "r33  r44  r55  r66  r77  r88  r99   r110\n"
            "r34  r45  r56  r67  r78  r89  r100  r111\n"
            "r35  r46  r57  r68  r79  r90  r101  r112\n"
            "r36  r47  r58  r69  r80  r91  r102  r113\n"
            "r37  r48  r59  r70  r81  r92  r103  r114\n"
            "r38  r49  r60  r71  r82  r93  r104  r115\n"
            "r39  r50  r61  r72  r83  r94  r105  r116\n"
            "r40  r51  r62  r73  r84  r95  r106  r117\n"
            "r41  r52  r63  r74  r85  r96  r107  r118\n"
            "r42  r53  r64  r75  r86  r97  r108  r119\n"
            "r43  r54  r65  r76  r87  r98  r109\n"
            "◂░░░░░░░░░░████████████████████████████▸\n");
}

TEST_F(ContainerScrollBars, AViewThatFitsHasNoBar) {
  Ui([&] {
    AddNumbered(12);
    SetView(CV_TEXT);
  });
  EXPECT_EQ(Row(11), "r11" + std::string(37, ' '));
  Ui([&] { SetView(CV_TEXT | CV_FLOW); });  // two columns of twelve, 7 cells
  EXPECT_EQ(Row(11), "r11" + std::string(37, ' '));
}

// A mouse action on the screen: a click, or a press at one cell dragged to another.
struct Mouse {
  int col, row;
  int toCol = -1, toRow = -1;  // a drag when set
};

struct MouseCase {
  const char* what;
  int start;  // the first row (or flowed column) shown before
  std::vector<Mouse> actions;
  int first;  // ... and after
};

// 30 rows, 12 shown: the bar is column 39, its arrows rows 0 and 11; a page is 11 rows; the
// thumb (4 cells) starts at row 1 at the top and ends at row 10 at the end (row 18).
const MouseCase kListMice[] = {
    {"the down arrow steps", 0, {{39, 11}}, 1},
    {"three steps", 0, {{39, 11}, {39, 11}, {39, 11}}, 3},
    {"the up arrow steps back", 5, {{39, 0}}, 4},
    {"the up arrow at the top stays", 0, {{39, 0}}, 0},
    {"the trough below the thumb pages", 0, {{39, 8}}, 11},
    {"paging stops at the end", 0, {{39, 8}, {39, 9}}, 18},
    {"the trough above the thumb pages back", 18, {{39, 2}}, 7},
    {"a click on the thumb keeps the place", 0, {{39, 2}}, 0},
    {"the thumb dragged down by three cells", 0, {{39, 2, 39, 5}}, 9},
    {"the thumb dragged past the end", 0, {{39, 1, 39, 11}}, 18},
    {"the thumb dragged back to the top", 18, {{39, 8, 39, 0}}, 0},
    {"a drag that starts in the trough only pages", 0, {{39, 8, 39, 2}}, 11},
};

TEST_F(ContainerScrollBars, TheMouseStepsPagesAndDragsAListsBar) {
  Ui([&] {
    AddNumbered(30);
    SetView(CV_TEXT);
  });
  for (const MouseCase& c : kListMice) {
    ScrollToRow(c.start);
    for (const Mouse& m : c.actions) {
      if (m.toCol >= 0) {
        desk.Drag(m.col, m.row, m.toCol, m.toRow);
      } else {
        desk.Click(m.col, m.row);
      }
      ASSERT_TRUE(desk.WaitIdle());
    }
    EXPECT_EQ(Top(), c.first) << c.what << "\n" << desk.ScreenText();
  }
  // The bar scrolls the view only: the cursor stays on the first record, nothing is selected,
  // and no notification but the focus's went out.
  Ui([&] {
    plat::cnr::CnrData* d = plat::cnr::Data(cnr);
    EXPECT_EQ(d->selected, 0u);
    EXPECT_EQ(d->cursor, d->store.FirstChild(plat::cnr::Store::kRoot));
  });
  for (const Note& n : Notes()) EXPECT_NE(n.code, CN_ENTER);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE) << "a drag gives the capture back";
}

// The flowed view's bar is the bottom row; 120 names make eleven columns, eight shown.
const MouseCase kFlowMice[] = {
    {"the right arrow steps a column", 0, {{39, 11}}, 1},
    {"the left arrow steps back", 2, {{0, 11}}, 1},
    {"the trough right of the thumb pages", 0, {{35, 11}}, 3},
    {"the thumb dragged to the right end", 0, {{5, 11, 39, 11}}, 3},
};

TEST_F(ContainerScrollBars, TheMouseWorksAFlowedViewsBarSideways) {
  Ui([&] {
    AddNumbered(120);
    SetView(CV_TEXT | CV_FLOW);
  });
  for (const MouseCase& c : kFlowMice) {
    Ui([&] {
      plat::cnr::CnrData* d = plat::cnr::Data(cnr);
      d->left = c.start;
      plat::cnr::Redraw(*d);
    });
    for (const Mouse& m : c.actions) {
      if (m.toCol >= 0) {
        desk.Drag(m.col, m.row, m.toCol, m.toRow);
      } else {
        desk.Click(m.col, m.row);
      }
      ASSERT_TRUE(desk.WaitIdle());
    }
    EXPECT_EQ(Left(), c.first) << c.what << "\n" << desk.ScreenText();
  }
}

TEST_F(ContainerScrollBars, TheWheelStillScrollsThreeRows) {
  Ui([&] {
    AddNumbered(30);
    SetView(CV_TEXT);
  });
  desk.Wheel(39, 5, -1);  // over the bar too
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Top(), 3);
}

}  // namespace
}  // namespace cnr_test
