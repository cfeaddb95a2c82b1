// The test desktop and input: what a window paints shows on the headless screen, keys reach the
// focus window, the mouse reaches the window under the pointer, runs follow one another.
#include <cstdio>

#include "core_fixture.h"

namespace core_test {
namespace {

using plat::testing::TestDesktop;

constexpr PCSZ kLabelClass = "CoreTestLabel";

// A window that shows its own text at its top-left corner.
MRESULT EXPENTRY LabelProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      plat::PaintScope paint(hwnd);
      if (!paint.ok()) return 0;
      char text[64] = {};
      WinQueryWindowText(hwnd, sizeof text, text);
      paint.surface().Fill(plat::Cell{U' ', plat::Role::Window, 0});
      plat::DrawText(paint.surface(), 0, 0, text, plat::Role::Window, paint.surface().cols());
      return 0;
    }
    case WM_CHAR:
      TheLog().Add("char:" + std::to_string(CHARMSG_CHR(mp2)) + ":" +
                   std::to_string(CHARMSG_VKEY(mp1)));
      return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
      TheLog().Add("down:" + std::to_string(SHORT1FROMMP(mp1)) + "," +
                   std::to_string(SHORT2FROMMP(mp1)));
      return MRFROMLONG(TRUE);
    case WM_TERMSIZE:
      TheLog().Add("termsize:" + std::to_string(SHORT1FROMMP(mp1)) + "x" +
                   std::to_string(SHORT2FROMMP(mp1)));
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// One user-interface thread: a visible label window at (col, row) of cols x 1 cells, with the
// focus, until it is closed (WM_CLOSE ends the loop by default).
int LabelProgram(const char* text, int col, int row, int cols, std::atomic<HWND>* out) {
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, kLabelClass, LabelProc, 0, 0);
  const LONG y = (plat::ScreenRows() - row - 1) * plat::kCellH;
  const HWND w =
      WinCreateWindow(HWND_DESKTOP, kLabelClass, text, WS_VISIBLE, col * plat::kCellW, y,
                      cols * plat::kCellW, plat::kCellH, NULLHANDLE, HWND_TOP, 9, nullptr, nullptr);
  WinSetFocus(HWND_DESKTOP, w);
  *out = w;
  QMSG q;
  while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 3;
}

TEST(Desktop, RunsShowTheirWindowAndFollowOneAnother) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TestDesktop desk(60, 12);
    std::atomic<HWND> w{NULLHANDLE};
    const std::string text = "run " + std::to_string(run);
    desk.Start([&] { return LabelProgram(text.c_str(), 5, 2, 10, &w); });
    ASSERT_TRUE(desk.WaitFor([&] { return !desk.TopLevelWindows().empty(); }));
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(desk.Row(2).substr(5, 10), text + std::string(10 - text.size(), ' '));
    const std::vector<plat::testing::TopWindow> tops = desk.TopLevelWindows();
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].className, kLabelClass);
    EXPECT_EQ(tops[0].title, text);
    EXPECT_EQ(tops[0].id, 9u);
    EXPECT_TRUE(tops[0].visible);
    EXPECT_EQ(tops[0].rect.col, 5);
    EXPECT_EQ(tops[0].rect.row, 2);
    EXPECT_TRUE(WinPostMsg(tops[0].hwnd, WM_CLOSE, 0, 0));
    int status = 0;
    ASSERT_TRUE(desk.Join(&status));
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(desk.TopLevelWindows().empty());
  }
}

class DesktopInput : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog().Take();
    desk.Start([this] { return LabelProgram("label", 10, 4, 20, &label); });
    ASSERT_TRUE(desk.WaitFor([&] { return label != NULLHANDLE; }));
    ASSERT_TRUE(desk.WaitIdle());
  }
  void TearDown() override {
    WinPostMsg(label, WM_CLOSE, 0, 0);
    EXPECT_TRUE(desk.Join(nullptr));
  }
  TestDesktop desk{80, 25};
  std::atomic<HWND> label{NULLHANDLE};
};

TEST_F(DesktopInput, KeysReachTheFocusWindowAsCharacters) {
  ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), label.load());
  desk.Type("a\xC3\xA9 ");  // a, e-acute, space
  desk.Key(VK_F2);
  ASSERT_TRUE(desk.WaitIdle());
  const std::vector<std::string> want = {"char:97:0", "char:233:0",
                                         "char:32:" + std::to_string(VK_SPACE),
                                         "char:0:" + std::to_string(VK_F2)};
  EXPECT_EQ(TheLog().Take(), want);
}

TEST_F(DesktopInput, AClickReachesTheWindowUnderThePointerInItsOwnPixels) {
  desk.Click(13, 4);  // fourth cell of the one-row label
  desk.Click(40, 4);  // the desktop: nobody hears it
  ASSERT_TRUE(desk.WaitIdle());
  const std::vector<std::string> want = {"down:28,8"};
  EXPECT_EQ(TheLog().Take(), want);
  POINTL pt{};
  EXPECT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pt));
  EXPECT_EQ(pt.x, 40 * 8 + 4);
  EXPECT_EQ(pt.y, (25 - 1 - 4) * 16 + 8);
  EXPECT_EQ(plat::WindowFromScreenCell(13, 4), label.load());
  EXPECT_EQ(plat::WindowFromScreenCell(9, 4), NULLHANDLE);
}

TEST_F(DesktopInput, AResizeChangesTheScreenAndTellsTheTopLevelWindows) {
  desk.Resize(100, 30);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(plat::ScreenCols(), 100);
  EXPECT_EQ(plat::ScreenRows(), 30);
  EXPECT_EQ(desk.Screen().cols(), 100);
  const std::vector<std::string> want = {"termsize:800x480"};
  EXPECT_EQ(TheLog().Take(), want);
}

TEST_F(DesktopInput, PixelsNeverWrapOnAHugeScreenOrForAPointerPastIt) {
  // A mouse message carries 16-bit pixels: the desktop stops at 4,095 x 2,047 cells, and a
  // pointer reported past the screen is on its last cell.
  desk.Resize(5000, 3000);
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(plat::ScreenCols(), plat::kMaxScreenCols);
  EXPECT_EQ(plat::ScreenRows(), plat::kMaxScreenRows);
  TheLog().Take();
  struct Case {
    int col, row;
    LONG x, y;
  } cases[] = {
      {300000000, 300000000, 4094 * 8 + 4, 8},
      {-5, -7, 4, 2046 * 16 + 8},
      {4094, 0, 4094 * 8 + 4, 2046 * 16 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    desk.Click(c.col, c.row);
    ASSERT_TRUE(desk.WaitIdle());
    POINTL pt{};
    EXPECT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pt));
    EXPECT_EQ(pt.x, c.x);
    EXPECT_EQ(pt.y, c.y);
    EXPECT_LE(pt.x, 0x7FFF);
    EXPECT_LE(pt.y, 0x7FFF);
  }
  desk.Click(13, 4);  // the label kept its row from the top
  ASSERT_TRUE(desk.WaitIdle());
  const std::vector<std::string> want = {"down:28,8"};
  EXPECT_EQ(TheLog().Take(), want);
  desk.Resize(80, 25);
  ASSERT_TRUE(desk.WaitIdle());
}

TEST_F(DesktopInput, TopLevelWindowsKeepTheirRowsFromTheTopThroughResizes) {
  // The terminal grows and shrinks at its bottom: a window that does nothing on WM_TERMSIZE
  // stays on its row, although desktop pixels count from the bottom.
  for (auto [cols, rows] : {std::pair{100, 40}, {30, 3}, {1, 1}, {80, 25}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    desk.Resize(cols, rows);
    ASSERT_TRUE(desk.WaitIdle());
    const plat::CellRect r = plat::WindowScreenCells(label);
    EXPECT_EQ(r, (plat::CellRect{10, 4, 20, 1}));
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(label, &swp));
    EXPECT_EQ(swp.y, (rows - 4 - 1) * plat::kCellH);
  }
  EXPECT_EQ(desk.Row(4).substr(10, 5), "label");
}

TEST_F(DesktopInput, StandardErrorIsCaptured) {
  desk.CaptureStderr();
  std::fprintf(stderr, "first report");
  EXPECT_EQ(desk.TakeStderr(), "first report");
  std::fprintf(stderr, "\nsecond");
  EXPECT_EQ(desk.TakeStderr(), "\nsecond") << "each take returns what came since the last";
}

}  // namespace
}  // namespace core_test
