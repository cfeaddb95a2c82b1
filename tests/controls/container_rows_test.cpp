// The row index and the icon index follow insertions and removals in place: after each change,
// anywhere in the tree and in every view, they must hold what a fresh walk of the tree gives,
// and each record must know its row.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "container_harness.h"
#include "controls/container/container.h"

namespace cnr_test {
namespace {

namespace cnr = plat::cnr;

enum class Op { Insert, Remove };
enum class At { Start, Middle, End };
// Where the change happens: the top level, the children of an expanded parent (which the tree
// view lists) or of a collapsed one (which no view lists).
enum class Level { Top, Expanded, Collapsed };

struct Change {
  Op op;
  At at;
  Level level;
  ULONG count;  // 600 is more than a block of rows holds
};

constexpr Change kChanges[] = {
    {Op::Insert, At::Start, Level::Top, 1},         {Op::Insert, At::Middle, Level::Top, 100},
    {Op::Insert, At::End, Level::Top, 600},         {Op::Insert, At::Middle, Level::Top, 600},
    {Op::Remove, At::Start, Level::Top, 100},       {Op::Remove, At::Middle, Level::Top, 600},
    {Op::Remove, At::End, Level::Top, 1},           {Op::Insert, At::Start, Level::Expanded, 600},
    {Op::Insert, At::Middle, Level::Expanded, 100}, {Op::Insert, At::End, Level::Expanded, 1},
    {Op::Remove, At::Middle, Level::Expanded, 300}, {Op::Remove, At::Start, Level::Expanded, 1},
    {Op::Remove, At::End, Level::Expanded, 100},    {Op::Insert, At::Middle, Level::Collapsed, 100},
    {Op::Remove, At::Start, Level::Collapsed, 50},  {Op::Remove, At::End, Level::Top, 200},
};

const char* Name(const Change& c) {
  static char buf[96];
  std::snprintf(buf, sizeof buf, "%s %lu at the %s of the %s level",
                c.op == Op::Insert ? "insert" : "remove", static_cast<unsigned long>(c.count),
                c.at == At::Start    ? "start"
                : c.at == At::Middle ? "middle"
                                     : "end",
                c.level == Level::Top        ? "top"
                : c.level == Level::Expanded ? "expanded parent's"
                                             : "collapsed parent's");
  return buf;
}

struct ViewCase {
  const char* name;
  ULONG attr;
};
constexpr ViewCase kViews[] = {
    {"icon", CV_ICON},
    {"name", CV_NAME},
    {"name, flowed", CV_NAME | CV_FLOW},
    {"text", CV_TEXT},
    {"tree", CV_TREE | CA_TREELINE},
    {"details", CV_DETAIL | CA_DETAILSVIEWTITLES},
};

class ContainerRowIndex : public CnrDesk {
 protected:
  // Allocates `n` records chained by preccNextRecord, named prefix0, prefix1, ...
  std::vector<Item*> Chain(ULONG n, const char* prefix) {
    auto* first = static_cast<Item*>(PVOIDFROMMR(WinSendMsg(
        cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Item) - sizeof(MINIRECORDCORE)), MPFROMLONG(n))));
    std::vector<Item*> out;
    for (Item* it = first; it; it = reinterpret_cast<Item*>(it->rc.preccNextRecord)) {
      std::snprintf(it->name, sizeof it->name, "%s%zu", prefix, out.size());
      it->rc.pszIcon = it->name;
      out.push_back(it);
    }
    EXPECT_EQ(out.size(), n);
    return out;
  }
  void InsertChain(std::vector<Item*>& recs, Item* parent, PRECORDCORE order) {
    RECORDINSERT ri{};
    ri.cb = sizeof ri;
    ri.pRecordOrder = order;
    ri.pRecordParent = reinterpret_cast<PRECORDCORE>(parent);
    ri.zOrder = CMA_TOP;
    ri.cRecordsInsert = static_cast<ULONG>(recs.size());
    ri.fInvalidateRecord = TRUE;
    ASSERT_NE(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(recs[0]), MPFROMP(&ri)), nullptr);
  }
  std::vector<PRECORDCORE> Level(Item* parent) {
    std::vector<PRECORDCORE> out;
    auto* r = static_cast<PRECORDCORE>(PVOIDFROMMR(
        parent ? WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(parent),
                            MPFROM2SHORT(CMA_FIRSTCHILD, CMA_ITEMORDER))
               : WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    for (; r; r = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
                  cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))))) {
      out.push_back(r);
    }
    return out;
  }

  // 1,200 top-level records; the one at 400 holds 300 children and is expanded, the one at 800
  // holds 300 and is collapsed.
  void Fill() {
    std::vector<Item*> top = Chain(1200, "t");
    InsertChain(top, nullptr, reinterpret_cast<PRECORDCORE>(CMA_END));
    expanded = top[400];
    collapsed = top[800];
    std::vector<Item*> kids = Chain(300, "e");
    InsertChain(kids, expanded, reinterpret_cast<PRECORDCORE>(CMA_END));
    kids = Chain(300, "c");
    InsertChain(kids, collapsed, reinterpret_cast<PRECORDCORE>(CMA_END));
    WinSendMsg(cnr, CM_EXPANDTREE, MPFROMP(expanded), MPVOID);
  }

  void Apply(const Change& c, int serial) {
    Item* parent = c.level == Level::Top        ? nullptr
                   : c.level == Level::Expanded ? expanded
                                                : collapsed;
    const std::vector<PRECORDCORE> level = Level(parent);
    ASSERT_GE(level.size(), c.op == Op::Remove ? c.count + 2 : 1);
    const size_t from = c.at == At::Start    ? 0
                        : c.at == At::Middle ? level.size() / 2
                                             : level.size() - c.count;
    if (c.op == Op::Insert) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "n%d.", serial);
      std::vector<Item*> recs = Chain(c.count, prefix);
      PRECORDCORE order = c.at == At::Start ? reinterpret_cast<PRECORDCORE>(CMA_FIRST)
                          : c.at == At::End ? reinterpret_cast<PRECORDCORE>(CMA_END)
                                            : level[from];
      InsertChain(recs, parent, order);
    } else {
      // The expanded and the collapsed parents stay, with their children.
      std::vector<PRECORDCORE> gone;
      for (size_t i = from; gone.size() < c.count; ++i) {
        PRECORDCORE r = level[i];
        if (r == reinterpret_cast<PRECORDCORE>(expanded) ||
            r == reinterpret_cast<PRECORDCORE>(collapsed)) {
          continue;
        }
        gone.push_back(r);
      }
      ASSERT_GE(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(gone.data()),
                                      MPFROM2SHORT(c.count, CMA_FREE | CMA_INVALIDATE))),
                0);
    }
  }

  // The index as it stands against a fresh walk; read backwards too, so that no row is found
  // only through the previous one.
  void ExpectFresh() {
    cnr::CnrData& d = *cnr::Data(cnr);
    const cnr::RowList& rows = cnr::Rows(d);
    const std::vector<uint32_t> fresh = cnr::FreshRows(d);
    ASSERT_EQ(rows.size(), fresh.size());
    size_t wrong = 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
      if (rows[i] != fresh[i] || cnr::RowOf(d, fresh[i]) != static_cast<int>(i)) ++wrong;
    }
    for (size_t i = fresh.size(); i-- > 0;) wrong += rows[i] != fresh[i];
    EXPECT_EQ(wrong, 0u) << "rows that differ from a fresh walk";
    if (cnr::CurrentView(d) != cnr::View::Icon) return;
    auto sorted = [](std::vector<std::vector<uint32_t>> grid) {
      for (auto& row : grid) std::sort(row.begin(), row.end());
      return grid;
    };
    const auto kept = sorted(cnr::IconRows(d));
    const int minX = d.icons.minX, maxX = d.icons.maxX;
    d.icons.valid = false;
    EXPECT_EQ(kept, sorted(cnr::IconRows(d))) << "icon grid rows";
    EXPECT_EQ(minX, d.icons.minX);
    EXPECT_EQ(maxX, d.icons.maxX);
  }

  Item* expanded = nullptr;
  Item* collapsed = nullptr;
};

TEST_F(ContainerRowIndex, FollowsInsertionsAndRemovalsAnywhereInEveryView) {
  for (const ViewCase& v : kViews) {
    SCOPED_TRACE(v.name);
    Ui([&] {
      WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
      SetView(v.attr);
      Fill();
    });
    int serial = 0;
    for (const Change& c : kChanges) {
      SCOPED_TRACE(Name(c));
      Ui([&] {
        cnr::Rows(*cnr::Data(cnr));  // current before the change, so that the change keeps it
        if (v.attr == CV_ICON) cnr::IconRows(*cnr::Data(cnr));
        Apply(c, serial++);
        ExpectFresh();
      });
    }
    // The expanded parent goes with its children, which the tree view listed after it.
    Ui([&] {
      cnr::Rows(*cnr::Data(cnr));
      auto gone = reinterpret_cast<PRECORDCORE>(expanded);
      ASSERT_GE(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&gone),
                                      MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE))),
                0);
      ExpectFresh();
    });
  }
}

SHORT EXPENTRY ByName(PRECORDCORE a, PRECORDCORE b, PVOID) {
  return static_cast<SHORT>(std::strcmp(a->pszIcon, b->pszIcon));
}

// Records inserted into a level that sorts itself after each insertion (CMA_PSORTRECORD) are
// listed in the sorted order, not in the order they came.
TEST_F(ContainerRowIndex, InsertionIntoASortingLevelListsItSorted) {
  Ui([&] {
    SetView(CV_TEXT);
    Add("b");
    Add("d");
    cnr::Rows(*cnr::Data(cnr));
    CNRINFO ci{};
    ci.cb = sizeof ci;
    ci.pSortRecord = reinterpret_cast<PVOID>(&ByName);
    ASSERT_TRUE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_PSORTRECORD)));
    Add("c");
    Add("a");
  });
  EXPECT_EQ(Row(0).substr(0, 2), "a ");
  EXPECT_EQ(Row(1).substr(0, 2), "b ");
  EXPECT_EQ(Row(2).substr(0, 2), "c ");
  EXPECT_EQ(Row(3).substr(0, 2), "d ");
}

}  // namespace
}  // namespace cnr_test
