// A new directory window as a person meets it: the first key already does its work, and the
// window's paths read with the host's separators.
#include <gtest/gtest.h>

#include "program_fixture.h"

using namespace talvero_test;

namespace {

// The name of the first record with all of `attr` (CRA_ bits), or "" when none has them.
std::string WithEmphasis(HWND hwndCnr, USHORT attr) {
  return OnPeer([&] {
    void* pv = PVOIDFROMMR(
        WinSendMsg(hwndCnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(attr)));
    if (!pv || pv == reinterpret_cast<void*>(-1)) return std::string();
    return Name(static_cast<PCNRITEM>(pv));
  });
}

}  // namespace

TEST(NewWindowScreen, TheFirstKeyMovesFromTheFirstRecord) {
  RunOnTree on([](const TempTree& t) { t.Files("", 3); });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_EQ(WithEmphasis(w.hwndCnr, CRA_CURSORED), ".") << "the cursor is there before any key";
  run.desk().Key(VK_END);
  ASSERT_TRUE(run.desk().WaitIdle());
  EXPECT_EQ(WithEmphasis(w.hwndCnr, CRA_CURSORED), "f0002");
  EXPECT_EQ(WithEmphasis(w.hwndCnr, CRA_SELECTED), "f0002");
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

TEST(NewWindowScreen, PathsReadWithTheHostsSeparators) {
  RunOnTree on([](const TempTree& t) { t.File("back\\slash"); });
  ProgramRun& run = on.run;
  const DirWindow& w = on.w;
  const std::string& dir = on.dir;
  const TempTree& t = on.tree;
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  ASSERT_TRUE(run.desk().WaitIdle());
  // The program's title names the directory with its own separators; the desktop draws them as
  // the host writes them, and the backslash inside the host name as itself.
  // (The end of the path: a title too long for its frame keeps that in view.)
  EXPECT_EQ(run.TitleOf(w.hwndFrame), FilledTitle(dir));
  const std::string name = t.root().substr(t.root().rfind('/') + 1);
  EXPECT_TRUE(run.desk().ScreenContains("/" + name + "]")) << run.desk().ScreenText();
  EXPECT_FALSE(run.desk().ScreenContains("\\" + name)) << run.desk().ScreenText();
  EXPECT_TRUE(run.desk().ScreenContains("back\\slash")) << run.desk().ScreenText();
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}
