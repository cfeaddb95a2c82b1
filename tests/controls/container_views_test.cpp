// Each view of the container on the headless screen: small golden screens (ASCII glyphs), the
// title, tree lines and markers, details columns with their separators and split bar, the
// emphasis roles, and hostile names shown as placeholders.
#include <cstdio>
#include <cstring>

#include "container_harness.h"
#include "controls/container/container.h"

namespace cnr_test {
namespace {

class ContainerViews : public GlyphCnrDesk {
 protected:
  // The first `n` rows of the screen, trailing blanks cut.
  std::string Screen(int n) {
    std::string out;
    for (int r = 0; r < n; ++r) {
      std::string line = Row(r);
      line.erase(line.find_last_not_of(' ') + 1);
      out += line + "\n";
    }
    return out;
  }
  // A small tree: docs (with a.txt and sub, which holds deep), then readme.
  void Tree() {
    Ui([&] {
      docs = Add("docs");
      docs->rc.hptrIcon = WinQuerySysPointer(HWND_DESKTOP, SPTR_FOLDER, FALSE);
      Add("a.txt", docs);
      sub = Add("sub", docs);
      sub->rc.hptrIcon = docs->rc.hptrIcon;
      Add("deep", sub);
      readme = Add("readme");
    });
  }
  Item* docs = nullptr;
  Item* sub = nullptr;
  Item* readme = nullptr;
};

TEST_F(ContainerViews, TextViewWithTitleAndSeparator) {
  static char title[] = "Text view - C:\\DATA";
  Tree();
  Ui([&] { SetView(CV_TEXT | CA_CONTAINERTITLE | CA_TITLESEPARATOR, title); });
  EXPECT_EQ(Screen(5),
            "           Text view - /DATA\n"  // the path as the host writes it
            "----------------------------------------\n"
            "docs\n"
            "readme\n"
            "\n");
  EXPECT_EQ(CellAt(12, 0).role, plat::Role::Heading);
}

TEST_F(ContainerViews, TheTitleIsReadFromTheCallersBufferAtEveryPaint) {
  static char title[] = "Before";
  Ui([&] { SetView(CV_TEXT | CA_CONTAINERTITLE | CA_TITLELEFT, title); });
  EXPECT_EQ(Screen(1), "Before\n");
  Ui([&] {
    std::strcpy(title, "After!");
    WinSendMsg(cnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0));
  });
  EXPECT_EQ(Screen(1), "After!\n");
}

TEST_F(ContainerViews, TreeViewShowsMarkersLinesAndExpandedChildren) {
  Tree();
  Ui([&] {
    SetView(CV_TREE | CV_ICON | CA_TREELINE);
    WinSendMsg(cnr, CM_EXPANDTREE, MPFROMP(docs), MPVOID);
  });
  EXPECT_EQ(Screen(5),
            "- / docs\n"
            "|--  ? a.txt\n"
            "`--+ / sub\n"
            "  ? readme\n"
            "\n");
  Ui([&] { WinSendMsg(cnr, CM_EXPANDTREE, MPFROMP(sub), MPVOID); });
  EXPECT_EQ(Screen(5),
            "- / docs\n"
            "|--  ? a.txt\n"
            "`--- / sub\n"
            "   `--  ? deep\n"
            "  ? readme\n");
  Ui([&] { WinSendMsg(cnr, CM_COLLAPSETREE, MPFROMP(docs), MPVOID); });
  EXPECT_EQ(Screen(3),
            "+ / docs\n"
            "  ? readme\n"
            "\n");
}

TEST_F(ContainerViews, RecordsArrivingWhileShownGoToTheirPlaceInTheTree) {
  Tree();
  Ui([&] {
    SetView(CV_TREE | CV_ICON);
    WinSendMsg(cnr, CM_EXPANDTREE, MPFROMP(readme), MPVOID);
  });
  // Appended at the top level behind an expanded record, and below a collapsed one.
  Ui([&] { Add("late", readme); });
  Ui([&] { WinSendMsg(cnr, CM_EXPANDTREE, MPFROMP(readme), MPVOID); });
  Ui([&] {
    Add("last");
    Add("hidden", sub);
  });
  EXPECT_EQ(Screen(5),
            "+ / docs\n"
            "- ? readme\n"
            "     ? late\n"
            "  ? last\n"
            "\n");
}

// An insertion repaints the container only when it changes what the view shows: a fill inserts
// a batch per directory, nearly all of them below records that no view draws.
TEST_F(ContainerViews, AnInsertionRepaintsOnlyWhenItChangesWhatIsShown) {
  Tree();
  struct Case {
    const char* what;
    ULONG view;
    bool docsExpanded;
    Item* parent;  // null: the top level
    bool repaints;
  };
  const Case cases[] = {
      {"top level, name view", CV_NAME, false, nullptr, true},
      {"below a top-level record, name view", CV_NAME, false, docs, false},
      {"below a record of the tree", CV_TREE | CV_ICON, false, docs, true},
      {"below a childless record of the tree", CV_TREE | CV_ICON, false, readme, true},
      {"below a collapsed record's child", CV_TREE | CV_ICON, false, sub, false},
      {"below an expanded record's child", CV_TREE | CV_ICON, true, sub, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool painted = false;
    Ui([&] {
      SetView(c.view);
      WinSendMsg(cnr, c.docsExpanded ? CM_EXPANDTREE : CM_COLLAPSETREE, MPFROMP(docs), MPVOID);
      WinUpdateWindow(cnr);  // what is shown now is drawn: only the insertion may ask again
      Add("new", c.parent);
      QMSG m{};
      painted = WinPeekMsg(WinQueryAnchorBlock(cnr), &m, cnr, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    });
    EXPECT_EQ(painted, c.repaints);
  }
  // The childless record that got a child shows its marker.
  Ui([&] { WinSendMsg(cnr, CM_COLLAPSETREE, MPFROMP(docs), MPVOID); });
  EXPECT_EQ(Screen(2),
            "+ / docs\n"
            "+ ? readme\n");
}

TEST_F(ContainerViews, OtherViewsShowTheTopLevelOnly) {
  Tree();
  Ui([&] { SetView(CV_NAME); });
  EXPECT_EQ(Screen(3),
            "/ docs\n"
            "? readme\n"
            "\n");
}

TEST_F(ContainerViews, FlowedNameViewFillsColumns) {
  Ui([&] {
    for (int i = 0; i < 26; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "n%02d", i);
      Add(name);
    }
    SetView(CV_NAME | CV_FLOW);
  });
  EXPECT_EQ(Row(0).substr(0, 20), "? n00  ? n12  ? n24 ");
  EXPECT_EQ(Row(11).substr(0, 13), "? n11  ? n23 ");
}

TEST_F(ContainerViews, IconViewPlacesRecordsOnTheGridAndArrangeLaysThemOutAgain) {
  Ui([&] {
    Add("one");
    Add("two");
    Add("three");
    SetView(CV_ICON);
  });
  EXPECT_EQ(Screen(4),
            "       ?               ?\n"
            "      one             two\n"
            "       ?\n"
            "     three\n");
  Ui([&] {
    PRECORDCORE first = static_cast<PRECORDCORE>(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)));
    PRECORDCORE one[] = {first};
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(one), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
  });
  EXPECT_EQ(Screen(2), "                       ?\n                      two\n")
      << "the others keep their places";
  Ui([&] { WinSendMsg(cnr, CM_ARRANGE, MPVOID, MPVOID); });
  EXPECT_EQ(Screen(2),
            "       ?               ?\n"
            "      two            three\n");
}

// The icon view's places are kept beside the records only once that view is shown, and then
// through any switch of view: a record that left stays a hole, one that came meanwhile is on the
// next place.
TEST_F(ContainerViews, IconPlacesAreKeptOnceTheIconViewIsShownAndOutlastAViewSwitch) {
  bool kept = true;
  Ui([&] {
    SetView(CV_NAME);
    Add("one");
    Add("two");
    Add("three");
    WinSendMsg(cnr, CM_ARRANGE, MPVOID, MPVOID);
    kept = plat::cnr::KeepsIconPlaces(*plat::cnr::Data(cnr));
  });
  EXPECT_FALSE(kept) << "never shown in the icon view, the container keeps no places";
  Ui([&] { SetView(CV_ICON); });
  Ui([&] {
    kept = plat::cnr::KeepsIconPlaces(*plat::cnr::Data(cnr));
    PRECORDCORE first = static_cast<PRECORDCORE>(PVOIDFROMMR(Query(cnr, nullptr, CMA_FIRST)));
    PRECORDCORE one[] = {first};
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(one), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
    SetView(CV_NAME);
    Add("four");
  });
  EXPECT_TRUE(kept);
  EXPECT_EQ(Screen(3), "? two\n? three\n? four\n");
  Ui([&] { SetView(CV_ICON); });
  EXPECT_EQ(Screen(4),
            "                       ?\n"
            "                      two\n"
            "       ?               ?\n"
            "     three           four\n");
  Ui([&] {
    SetView(CV_NAME);
    WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    kept = plat::cnr::KeepsIconPlaces(*plat::cnr::Data(cnr));
  });
  EXPECT_FALSE(kept) << "emptied outside the icon view, it has no places left to keep";
}

TEST_F(ContainerViews, DetailsViewShowsColumnsSeparatorsAndTheSplitBar) {
  Ui([&] {
    AddColumns();
    Item* a = Add("alpha");
    a->cbFile = 1234;
    a->date = CDATE{31, 12, 2000};
    Item* b = Add("beta");
    b->cbFile = 5;
    b->date = CDATE{7, 5, 1993};
    SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
  });
  EXPECT_EQ(Screen(5),
            "Icon|   Name   |   Size   |   Date\n"
            "----|----------|----------|----------\n"
            " ?  |alpha     |      1234|2000-12-31\n"
            " ?  |beta      |         5|1993-05-07\n"
            "    |          |          |\n");
}

// The details view of a short and a long name, split after the name as the program splits it
// (the bar at cell 15 of 40).
class DetailPanes : public ContainerViews {
 protected:
  void SetUp() override {
    ContainerViews::SetUp();
    Ui([&] {
      AddColumns();
      alpha = Add("alpha");
      alpha->cbFile = 1234;
      alpha->date = CDATE{31, 12, 2000};
      Item* b = Add("a-rather-long-name.txt");
      b->cbFile = 5;
      b->date = CDATE{7, 5, 1993};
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
  LONG SplitBar() {
    return UiGet<LONG>([&] {
      CNRINFO ci{};
      WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&ci), MPFROMSHORT(sizeof ci));
      return ci.xVertSplitbar;
    });
  }
  void Drag(int col0, int row0, int col1, int row1) {
    desk.Drag(col0, row0, col1, row1);
    ASSERT_TRUE(desk.WaitIdle());
  }
  Item* alpha = nullptr;
};

TEST_F(DetailPanes, TheSplitBarDragsAndWhatItCutsEndsInTheMark) {
  EXPECT_EQ(Screen(5),
            "Icon|   Name   |   Size   |   Date\n"
            "----|----------|----------|----------\n"
            " ?  |alpha     |      1234|2000-12-31\n"
            " ?  |a-rather-\u2026|         5|1993-05-07\n"
            "    |          |          |\n");
  EXPECT_EQ(CellAt(14, 3).role, plat::Role::Placeholder);
  Drag(15, 0, 30, 0);
  EXPECT_EQ(SplitBar(), 30 * plat::kCellW) << "the container reports where the bar is now";
  EXPECT_EQ(Screen(5),
            "Icon|          Name           |  Size\n"
            "----|-------------------------|---------\n"
            " ?  |alpha                    |      12\u2026\n"
            " ?  |a-rather-long-name.txt   |        \u2026\n"
            "    |                         |\n");
}

TEST_F(DetailPanes, EachPaneScrollsSidewaysOnItsOwn) {
  desk.Click(6, 2);
  ASSERT_TRUE(desk.WaitIdle());
  desk.Key(VK_RIGHT);  // the pane of the names, four cells
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Screen(4),
            "|     Name     |   Size   |   Date\n"
            "|--------------|----------|----------\n"
            "|alpha         |      1234|2000-12-31\n"
            "|a-rather-long\u2026|         5|1993-05-07\n");
  for (int i = 0; i < 5; ++i) desk.Key(VK_RIGHT);  // no further than the longest name in sight
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Screen(4),
            "     Name      |   Size   |   Date\n"
            "---------------|----------|----------\n"
            "               |      1234|2000-12-31\n"
            "r-long-name.txt|         5|1993-05-07\n");
  desk.Key(VK_LEFT);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Row(3).substr(0, 18), "ather-long-nam\u2026|");

  // A wider left pane needs less scrolling: the pane keeps no more of it than its names need.
  // The other pane, once it is narrower than its columns: Ctrl+Shift+arrows, or Shift and the
  // wheel with the pointer over it.
  SplitAt(25);
  desk.Key(VK_RIGHT, KC_CTRL | KC_SHIFT);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Screen(4),
            "I\u2026|         Name         | Size | Date\n"
            "--|----------------------|------|-------\n"
            "  |alpha                 |  1234|2000-1\u2026\n"
            "  |a-rather-long-name.txt|     5|1993-0\u2026\n");
  desk.Wheel(30, 3, -1, KC_SHIFT);  // to the end of the right pane
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Row(2), "  |alpha                 |234|2000-12-31");
  desk.Wheel(3, 3, 2, KC_SHIFT);  // the pane of the names back to its start
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Screen(2),
            "Icon|        Name        |Si\u2026|   Date\n"
            "----|--------------------|---|----------\n");
}

// Mouse sequences on the details view: only a press on the split bar drags it, in any row, and
// each pane keeps at least a cell.
TEST_F(DetailPanes, APressOnTheSplitBarDragsItAndNothingElseDoes) {
  struct Move {
    int col0, row0, col1, row1;
  };
  struct Case {
    const char* what;
    std::vector<Move> drags;
    int split;     // where the bar ends
    bool selects;  // the record under the first press is selected
  };
  const Case cases[] = {
      {"on the bar in the heading", {{15, 0, 25, 0}}, 25, false},
      {"on the bar beside a record", {{15, 3, 10, 3}}, 10, false},
      {"on the bar below the records", {{15, 8, 20, 11}}, 20, false},
      {"past the right edge", {{15, 2, 39, 2}}, 38, false},
      {"past the left edge", {{15, 2, 0, 2}}, 1, false},
      {"pressed and let go on the bar", {{15, 2, 15, 2}}, 15, false},
      {"twice, from where the first left it", {{15, 2, 30, 2}, {30, 3, 20, 5}}, 20, false},
      {"from the old place after a drag", {{15, 2, 30, 2}, {15, 2, 5, 2}}, 30, true},
      {"on a record", {{8, 2, 25, 2}}, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitAt(15);
    Ui([&] {
      WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(alpha), MPFROM2SHORT(FALSE, CRA_SELECTED));
    });
    for (const Move& m : c.drags) Drag(m.col0, m.row0, m.col1, m.row1);
    EXPECT_EQ(SplitBar(), c.split * plat::kCellW);
    EXPECT_EQ(CellAt(c.split, 2).ch, U'|');
    const bool selected = UiGet<bool>([&] {
      return PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(CMA_FIRST),
                                    MPFROMSHORT(CRA_SELECTED))) == alpha;
    });
    EXPECT_EQ(selected, c.selects);
  }
}

// A name cut by the window, by a column or by an icon's place keeps its start and ends in the
// mark, in every view.
TEST_F(ContainerViews, ANameCutInAnyViewEndsInTheMark) {
  static char longName[] = "a-name-much-longer-than-the-window-is-wide.txt";
  struct Case {
    const char* what;
    ULONG view;
    std::string screen;
  };
  const Case cases[] = {
      {"text", CV_TEXT, "a-name-much-longer-than-the-window-is-w\u2026\nshort\n"},
      {"text, flowed", CV_TEXT | CV_FLOW, "a-name-much-longer-than-the-window-is-w\u2026\nshort\n"},
      {"name", CV_NAME, "? a-name-much-longer-than-the-window-is\u2026\n? short\n"},
      {"name, flowed", CV_NAME | CV_FLOW,
       "? a-name-much-longer-than-the-window-is\u2026\n? short\n"},
      {"tree", CV_TREE | CV_ICON, "  ? a-name-much-longer-than-the-window-\u2026\n  ? short\n"},
      {"icon", CV_ICON, "       ?               ?\na-name-much-lo\u2026      short\n"},
  };
  Ui([&] {
    Add(longName);
    Add("short");
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ui([&] { SetView(c.view); });
    EXPECT_EQ(Screen(2), c.screen);
  }
}

TEST_F(ContainerViews, EmphasisIsDrawnWithItsRoles) {
  Ui([&] {
    Item* a = Add("alpha");
    Item* b = Add("beta");
    Add("gamma");
    SetView(CV_TEXT);
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(a), MPFROM2SHORT(TRUE, CRA_SELECTED));
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(b), MPFROM2SHORT(TRUE, CRA_SOURCE));
    WinSetFocus(HWND_DESKTOP, cnr);
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(a), MPFROM2SHORT(TRUE, CRA_CURSORED));
  });
  EXPECT_EQ(CellAt(0, 0).role, plat::Role::SelectedCursor);
  EXPECT_EQ(CellAt(0, 1).role, plat::Role::Source);
  EXPECT_EQ(Row(1).substr(0, 6), "beta] ");
  EXPECT_EQ(CellAt(0, 2).role, plat::Role::Window);
  // Source emphasis on the container itself frames it.
  Ui([&] { WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPVOID, MPFROM2SHORT(TRUE, CRA_SOURCE)); });
  EXPECT_EQ(Row(kRows - 1).substr(0, 3), "+--");
  EXPECT_EQ(CellAt(kCols - 1, 5).role, plat::Role::Source);
  // Under a title the frame begins on the title's separator row: the title stays readable.
  static char title[] = "The title";
  Ui([&] {
    CNRINFO ci{};
    ci.pszCnrTitle = title;
    ci.flWindowAttr = CV_TEXT | CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLELEFT;
    WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_CNRTITLE | CMA_FLWINDOWATTR));
  });
  EXPECT_EQ(Row(0).substr(0, 9), "The title");
  EXPECT_EQ(Row(1).substr(0, 3), "+--");
  EXPECT_EQ(CellAt(0, 2).role, plat::Role::Source);
  EXPECT_EQ(Row(kRows - 1).substr(0, 3), "+--");
}

TEST_F(ContainerViews, HostileNamesAreShownAsPlaceholders) {
  static char evil[] = "a\x1b[2Jb";
  Ui([&] {
    Item* r = Add("x");
    r->rc.pszIcon = evil;
    SetView(CV_TEXT);
  });
  const std::string row = Row(0);
  EXPECT_EQ(row.find('\x1b'), std::string::npos);
  EXPECT_EQ(CellAt(1, 0).role, plat::Role::Placeholder);
}

}  // namespace
}  // namespace cnr_test
