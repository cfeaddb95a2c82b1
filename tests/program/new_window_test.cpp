// A new directory window as a person meets it: the first key already does its work.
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

TEST(NewWindow, TheFirstKeyMovesFromTheFirstRecord) {
  TempTree t;
  t.Files("", 3);
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  EXPECT_EQ(WithEmphasis(w.hwndCnr, CRA_CURSORED), ".") << "the cursor is there before any key";
  run.desk().Key(VK_END);
  ASSERT_TRUE(run.desk().WaitIdle());
  EXPECT_EQ(WithEmphasis(w.hwndCnr, CRA_CURSORED), "f0002");
  EXPECT_EQ(WithEmphasis(w.hwndCnr, CRA_SELECTED), "f0002");
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}
