// The whole road from windows to the screen on the test desktop: real windows painting their
// surfaces, the window core's layers, the compositor and the headless display.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/geometry.h"
#include "core/paint_scope.h"
#include "display/headless/headless.h"
#include "test_desktop.h"

namespace {

// Fills the window with the first character of its text; a window whose text is "B" also puts
// its text cursor at (2, 1).
MRESULT EXPENTRY FillProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  char text[8] = {};
  WinQueryWindowText(hwnd, sizeof text, text);
  plat::PaintScope ps(hwnd);
  if (!ps.ok()) return MRFROMLONG(0);
  ps.surface().Fill(plat::Cell{static_cast<char32_t>(text[0]), plat::Role::Window});
  if (text[0] == 'B') {
    ps.surface().cursorCol = 2;
    ps.surface().cursorRow = 1;
  }
  return MRFROMLONG(0);
}

// A window at (col, row), cols x rows cells, inside `parent`.
HWND Make(HWND parent, const char* fill, int col, int row, int cols, int rows) {
  LONG x = 0;
  LONG y = 0;
  plat::CellToPixel(parent, col, row + rows - 1, &x, &y);
  return WinCreateWindow(parent, "FillTest", fill, 0, x, y, cols * plat::kCellW,
                         rows * plat::kCellH, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
}

TEST(DesktopCompose, StackingClippingOverlaysAndTheCursor) {
  plat::testing::TestDesktop desk(20, 6);
  std::mutex m;
  std::condition_variable cv;
  bool built = false;
  HWND first = NULLHANDLE;  // written before `built`, under m
  desk.Start([&]() -> int {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "FillTest", FillProc, 0, 0);
    HWND a = Make(HWND_DESKTOP, "A", 0, 0, 8, 4);
    HWND child = Make(a, "c", 6, 1, 4, 1);  // reaches past its parent's right edge
    HWND menu = Make(HWND_DESKTOP, "M", 10, 3, 4, 1);
    plat::SetOverlay(menu, true);
    HWND b =
        Make(HWND_DESKTOP, "B", 5, 2, 7, 3);  // made last, so above A: the overlay stays on top
    for (HWND w : {a, child, b, menu}) WinShowWindow(w, TRUE);
    WinSetFocus(HWND_DESKTOP, b);  // activating B keeps it on top
    {
      std::lock_guard<std::mutex> lock(m);
      built = true;
      first = a;
    }
    cv.notify_all();
    QMSG q;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyWindow(b);
    WinDestroyWindow(menu);
    WinDestroyWindow(a);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
  });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return built; }));
  }
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(desk.ScreenText(),
            "AAAAAAAA            \n"
            "AAAAAAcc            \n"
            "AAAAABBBBBBB        \n"
            "AAAAABBBBBMMMM      \n"
            "     BBBBBBB        \n"
            "                    \n");
  const plat::Surface screen = desk.Screen();
  EXPECT_EQ(screen.cursorCol, 5 + 2) << "the focus window's cursor is carried to the screen";
  EXPECT_EQ(screen.cursorRow, 2 + 1);
  EXPECT_EQ(screen.at(19, 5).role, plat::Role::Desktop);

  // What the display thread presented is what the test desktop composes.
  EXPECT_EQ(plat::HeadlessLog::Get().Screen().ToText(), desk.ScreenText());

  WinPostMsg(first, WM_QUIT, MPVOID, MPVOID);
  int status = -1;
  EXPECT_TRUE(desk.Join(&status));
}

}  // namespace
