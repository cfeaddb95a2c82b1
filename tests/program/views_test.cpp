// The container views chosen by command, with their container titles, and the container
// covering the client area.
#include <gtest/gtest.h>

#include "program_fixture.h"

using namespace talvero_test;

namespace {

CNRINFO QueryCnrInfo(HWND hwndCnr) {
  CNRINFO cnri{};
  OnPeer([&] { WinSendMsg(hwndCnr, CM_QUERYCNRINFO, MPFROMP(&cnri), MPFROMLONG(sizeof cnri)); });
  return cnri;
}

}  // namespace

TEST(Views, EachViewCommandSetsItsAttributesAndTitle) {
  struct Case {
    USHORT idCommand;
    ULONG flWindowAttr;
    const char* prefix;
  };
  const Case cases[] = {
      {IDM_VIEW_ICON, 0x80604, "Icon view - "},
      {IDM_VIEW_NAME, 0x80612, "Name/flowed view - "},
      {IDM_VIEW_DETAIL, 0x88608, "Detail view - "},
      {IDM_VIEW_TEXT, 0x80611, "Text/flowed view - "},
      {IDM_VIEW_TREE, 0x480644, "Tree/icon view - "},
  };
  TempTree t;
  // A directory of 260 characters: every title still fits the container title buffer.
  std::string rel = "v";
  while (ProgramPath(t.Path(rel)).size() < CCHMAXPATH) rel += "v";
  t.File(rel + "/f");
  const std::string dir = ProgramPath(t.Path(rel));
  ASSERT_EQ(dir.size(), (size_t)CCHMAXPATH);
  ProgramRun run({dir});
  // Such a directory's search pattern no longer fits: it is reported and not read.
  ASSERT_TRUE(run.WaitMessageBox());
  EXPECT_EQ(run.BoxText(), "ProcessDirectory path too long, not read: " + dir);
  run.desk().DismissMessageBox();
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    OnPeer([&] {
      WinSendMsg(w.hwndClient, WM_COMMAND, MPFROMSHORT(c.idCommand), MPFROM2SHORT(CMDSRC_MENU, 0));
    });
    CNRINFO cnri = QueryCnrInfo(w.hwndCnr);
    EXPECT_EQ(cnri.flWindowAttr, c.flWindowAttr);
    ASSERT_NE(cnri.pszCnrTitle, nullptr);
    EXPECT_EQ(std::string(cnri.pszCnrTitle), c.prefix + dir);
  }

  // Command 1300 (the Other Window item itself) and unknown commands change nothing.
  for (USHORT id : {USHORT(1300), USHORT(1600), USHORT(IDM_OTHERWIN_LAST)}) {
    OnPeer([&] {
      WinSendMsg(w.hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
    });
  }
  EXPECT_EQ(QueryCnrInfo(w.hwndCnr).flWindowAttr, 0x480644u);
  EXPECT_EQ(run.Windows().size(), 1u);
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}

TEST(Views, ContainerCoversTheClientArea) {
  TempTree t;
  t.File("f");
  const std::string dir = ProgramPath(t.root());
  ProgramRun run({dir});
  DirWindow w = run.WaitFilled(dir);
  ASSERT_NE(w.hwndFrame, NULLHANDLE);
  RECTL rclClient{};
  SWP swpCnr{};
  ASSERT_TRUE(WinQueryWindowRect(w.hwndClient, &rclClient));
  ASSERT_TRUE(WinQueryWindowPos(w.hwndCnr, &swpCnr));
  EXPECT_GT(rclClient.xRight, 0);
  EXPECT_EQ(swpCnr.x, 0);
  EXPECT_EQ(swpCnr.y, 0);
  EXPECT_EQ(swpCnr.cx, rclClient.xRight - rclClient.xLeft);
  EXPECT_EQ(swpCnr.cy, rclClient.yTop - rclClient.yBottom);
  run.PostClose(w);
  EXPECT_EQ(run.Join(), 0);
}
