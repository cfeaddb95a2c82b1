// The container's scroll bars: golden screens of views with their bars at the top, in the
// middle and at the end, and tables of mouse sequences on them (arrows step, the trough pages,
// the thumb drags; the cursor and the selection stay), the details view's bar under each pane
// among them.
#include <cstdio>
#include <cstring>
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
  // One row of the screen, trailing blanks cut.
  std::string Line(int r) {
    std::string line = Row(r);
    return line.erase(line.find_last_not_of(' ') + 1);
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

// Each action in turn, the desktop settled after each.
void Play(plat::testing::TestDesktop& desk, const std::vector<Mouse>& actions) {
  for (const Mouse& m : actions) {
    if (m.toCol >= 0) {
      desk.Drag(m.col, m.row, m.toCol, m.toRow);
    } else {
      desk.Click(m.col, m.row);
    }
    ASSERT_TRUE(desk.WaitIdle());
  }
}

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
    Play(desk, c.actions);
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
    Play(desk, c.actions);
    EXPECT_EQ(Left(), c.first) << c.what << "\n" << desk.ScreenText();
  }
}

// The details view split after the names as the program splits it (the harness puts the bar at
// cell 15), with 40 records.
class PaneBars : public ContainerScrollBars {
 protected:
  // Names f00... of `length` characters or more.
  void Fill(size_t length) {
    Ui([&] {
      AddColumns();
      for (int i = 0; i < 40; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "f%02d", i);
        std::string name = n;
        if (name.size() < length)
          name += std::string("-a-rather-long-name.txt").substr(0, length - 3);
        Item* it = Add(name.c_str());
        it->cbFile = 1000 + i;
        it->date = CDATE{static_cast<UCHAR>(1 + i % 28), 5, 1993};
      }
      SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
    });
  }
  void SplitAt(int col) {
    Ui([&] {
      CNRINFO ci{};
      ci.xVertSplitbar = col * plat::kCellW;
      WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_XVERTSPLITBAR));
    });
  }
  void ScrollPanes(int left, int right) {
    Ui([&] {
      plat::cnr::CnrData* d = plat::cnr::Data(cnr);
      d->paneLeft[0] = left;
      d->paneLeft[1] = right;
      plat::cnr::ClampScroll(*d);
      plat::cnr::Redraw(*d);
    });
  }
  struct Panes {
    int left, right, split;
    bool operator==(const Panes&) const = default;
  };
  Panes State() {
    return UiGet<Panes>([&] {
      plat::cnr::CnrData* d = plat::cnr::Data(cnr);
      return Panes{d->paneLeft[0], d->paneLeft[1],
                   static_cast<int>(d->info.xVertSplitbar / plat::kCellW)};
    });
  }
};

// A pane whose columns are wider than it gets a bar of its own in the last row, under it, split
// where the split bar is (which goes on down between them); a pane that fits gets none. The
// rows, the headings and the vertical bar are as without them, one row shorter.
TEST_F(PaneBars, EachPaneWiderThanItsSightHasABarUnderIt) {
  Fill(26);
  EXPECT_EQ(Screen(),
            "Icon|   Name   |   Size   |   Date\n"
            "----|----------|----------|----------\n"
            " ?  |f00-a-rat\u2026|      1000|1993-05-01  \u25b2\n"
            " ?  |f01-a-rat\u2026|      1001|1993-05-02  \u2588\n"
            " ?  |f02-a-rat\u2026|      1002|1993-05-03  \u2588\n"
            " ?  |f03-a-rat\u2026|      1003|1993-05-04  \u2591\n"
            " ?  |f04-a-rat\u2026|      1004|1993-05-05  \u2591\n"
            " ?  |f05-a-rat\u2026|      1005|1993-05-06  \u2591\n"
            " ?  |f06-a-rat\u2026|      1006|1993-05-07  \u2591\n"
            " ?  |f07-a-rat\u2026|      1007|1993-05-08  \u2591\n"
            " ?  |f08-a-rat\u2026|      1008|1993-05-09  \u25bc\n"
            "\u25c2\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591\u2591\u2591"
            "\u25b8|\n");
  // Both panes too narrow, the names scrolled by 8 cells (the thumb near the end), the other
  // pane at its start.
  SplitAt(25);
  ScrollPanes(8, 0);
  EXPECT_EQ(Screen(),
            "          Name           |   Size   |D\u2026\n"
            "-------------------------|----------|--\n"
            "00-a-rather-long-name.txt|      1000|1\u2026\u25b2\n"
            "01-a-rather-long-name.txt|      1001|1\u2026\u2588\n"
            "02-a-rather-long-name.txt|      1002|1\u2026\u2588\n"
            "03-a-rather-long-name.txt|      1003|1\u2026\u2591\n"
            "04-a-rather-long-name.txt|      1004|1\u2026\u2591\n"
            "05-a-rather-long-name.txt|      1005|1\u2026\u2591\n"
            "06-a-rather-long-name.txt|      1006|1\u2026\u2591\n"
            "07-a-rather-long-name.txt|      1007|1\u2026\u2591\n"
            "08-a-rather-long-name.txt|      1008|1\u2026\u25bc\n"
            "\u25c2\u2591\u2591\u2591\u2591\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
            "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u25b8|"
            "\u25c2\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u25b8\n");
  EXPECT_EQ(CellAt(3, 11).role, plat::Role::Separator);
  EXPECT_EQ(CellAt(39, 11).ch, U' ') << "the corner under the vertical bar stays blank";
}

// The bars measure what the panes do, the names in sight: scrolling to long names brings the
// bar, a name given a longer text (CM_INVALIDATERECORD, no other change) too, and a view whose
// names all fit has none.
TEST_F(PaneBars, ABarComesWithTheLongNamesInSight) {
  // One name of 26 in sight of the 15 cells: the same bar as all of them.
  static const std::string kNamesBar =
      "\u25c2\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u25b8|";
  Fill(0);
  EXPECT_EQ(Row(11), " ?  |f09       |      1009|1993-05-10  \u25bc");
  Ui([&] {
    auto* last = static_cast<Item*>(PVOIDFROMMR(Query(cnr, nullptr, CMA_LAST)));
    std::strcpy(last->name, "f39-a-rather-long-name.txt");
  });
  EXPECT_EQ(Row(11), " ?  |f09       |      1009|1993-05-10  \u25bc") << "out of sight";
  ScrollToRow(30);
  EXPECT_EQ(Line(11), kNamesBar);
  ScrollToRow(0);
  EXPECT_EQ(Row(11), " ?  |f09       |      1009|1993-05-10  \u25bc");
  Ui([&] {
    auto* first = static_cast<Item*>(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)));
    std::strcpy(first->name, "f00-a-rather-long-name.txt");
    PVOID recs[] = {first};
    WinSendMsg(cnr, CM_INVALIDATERECORD, MPFROMP(recs), MPFROM2SHORT(1, CMA_TEXTCHANGED));
  });
  EXPECT_EQ(Line(11), kNamesBar);
}

// A mouse action on the details view: a click, a press dragged to another cell, or wheel
// notches (with Shift: sideways).
struct PaneMouse {
  int col, row;
  int toCol = -1, toRow = -1;  // a drag when set
  int notches = 0;             // the wheel when set
  USHORT kc = 0;
};

struct PaneCase {
  const char* what;
  int split;
  int left, right;  // each pane's scroll before
  std::vector<PaneMouse> actions;
  int toLeft, toRight, toSplit;  // ... and after, and where the split bar is
};

// Split at 25: the names' pane is cells 0-24 (31 cells of content, 6 to scroll), its bar's
// arrows at 0 and 24, the thumb 19 cells from cell 1; the other pane 26-38 (21 cells, 8 to
// scroll), arrows at 26 and 38, the thumb 7 cells from 27. The bars are row 11.
const PaneCase kPaneMice[] = {
    {"the names' right arrow steps a cell", 25, 0, 0, {{24, 11}}, 1, 0, 25},
    {"... twice", 25, 0, 0, {{24, 11}, {24, 11}}, 2, 0, 25},
    {"the names' left arrow steps back", 25, 4, 0, {{0, 11}}, 3, 0, 25},
    {"the names' trough right of the thumb pages to the end", 25, 0, 0, {{22, 11}}, 6, 0, 25},
    {"the names' trough left of the thumb pages back", 25, 6, 0, {{2, 11}}, 0, 0, 25},
    {"the names' thumb dragged by two cells", 25, 0, 0, {{5, 11, 7, 11}}, 3, 0, 25},
    {"the names' thumb dragged past the end", 25, 0, 0, {{5, 11, 39, 11}}, 6, 0, 25},
    {"the names' thumb dragged back to the start", 25, 6, 0, {{10, 11, 0, 11}}, 0, 0, 25},
    {"the other right arrow steps a cell", 25, 0, 0, {{38, 11}}, 0, 1, 25},
    {"the other left arrow steps back", 25, 0, 3, {{26, 11}}, 0, 2, 25},
    {"the other trough pages to the end", 25, 0, 0, {{36, 11}}, 0, 8, 25},
    {"the other thumb dragged by two cells", 25, 0, 0, {{28, 11, 30, 11}}, 0, 4, 25},
    {"the other thumb dragged to the far left", 25, 0, 8, {{34, 11, 0, 11}}, 0, 0, 25},
    {"a drag on one bar leaves the other pane", 25, 0, 5, {{5, 11, 39, 11}}, 6, 5, 25},
    {"the corner under the vertical bar does nothing", 25, 2, 2, {{39, 11}}, 2, 2, 25},
    {"the split bar dragged from the bars' row", 25, 0, 0, {{25, 11, 20, 11}}, 0, 0, 20},
    {"the split bar dragged from a record's row", 25, 0, 0, {{25, 4, 30, 4}}, 0, 0, 30},
    {"Shift and the wheel over the names", 25, 0, 0, {{10, 5, -1, -1, -1, KC_SHIFT}}, 4, 0, 25},
    {"Shift and the wheel over the bar of the other",
     25,
     0,
     0,
     {{30, 11, -1, -1, -1, KC_SHIFT}},
     0,
     4,
     25},
    // Split at 15 the other pane fits: under it nothing to press, and no record either.
    {"the names' bar at the narrower split", 15, 0, 0, {{14, 11}}, 1, 0, 15},
    {"the row under a pane that fits", 15, 0, 0, {{20, 11}}, 0, 0, 15},
};

TEST_F(PaneBars, TheMouseStepsPagesAndDragsEachPanesBar) {
  Fill(26);
  for (const PaneCase& c : kPaneMice) {
    SCOPED_TRACE(c.what);
    SplitAt(c.split);
    ScrollPanes(c.left, c.right);
    ASSERT_EQ(State(), (Panes{c.left, c.right, c.split}));
    for (const PaneMouse& m : c.actions) {
      if (m.notches) {
        desk.Wheel(m.col, m.row, m.notches, m.kc);
      } else if (m.toCol >= 0) {
        desk.Drag(m.col, m.row, m.toCol, m.toRow);
      } else {
        desk.Click(m.col, m.row);
      }
      ASSERT_TRUE(desk.WaitIdle());
    }
    EXPECT_EQ(State(), (Panes{c.toLeft, c.toRight, c.toSplit})) << desk.ScreenText();
    EXPECT_EQ(Top(), 0);
  }
  // The bars scroll the panes only: the cursor stays on the first record, nothing is selected
  // (the corner and the row under the fitting pane included), and the capture is given back.
  Ui([&] {
    plat::cnr::CnrData* d = plat::cnr::Data(cnr);
    EXPECT_EQ(d->selected, 0u);
    EXPECT_EQ(d->cursor, d->store.FirstChild(plat::cnr::Store::kRoot));
  });
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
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
