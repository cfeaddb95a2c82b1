// Paint synthesis: invalid windows are painted when nothing else waits, and never starve.
#include "core_fixture.h"

namespace core_test {
namespace {

using Paint = CoreTest;

TEST_F(Paint, AnInvalidWindowIsPaintedEvenUnderAStreamOfSends) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  ASSERT_TRUE(desk.WaitIdle());
  ASSERT_TRUE(TheLog().Has("w:paint")) << "a new window is painted";
  TheLog().Take();
  // Each send takes a moment to serve, and three senders keep one always waiting: without the
  // starvation rule the queue is never free of sends, so the paint would wait for them all.
  SetHook([](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == WM_USER + 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  });
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i) {
    senders.emplace_back([&] {
      Peer p;
      while (!stop) {
        WinSendMsg(w, WM_USER + 4, 0, 0);
        ++served;
      }
    });
  }
  ASSERT_TRUE(desk.WaitFor([&] { return served > 30; }, 10000));
  EXPECT_TRUE(WinInvalidateRect(w, nullptr, FALSE));
  const bool painted = desk.WaitFor([&] { return TheLog().Has("w:paint"); }, 10000);
  const int servedWhenPainted = served;
  stop = true;
  for (std::thread& t : senders) t.join();
  EXPECT_TRUE(painted);
  EXPECT_GT(served, servedWhenPainted) << "painted while the sends still came";
}

TEST_F(Paint, DefaultPaintingBlanksTheWindowAndValidatesIt) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  ui.Run([&] {
    WinSetWindowPos(w, NULLHANDLE, 8 * 2, 16 * 20, 8 * 5, 16 * 2, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  });
  ASSERT_TRUE(desk.WaitIdle());
  const plat::Surface s = desk.Screen();
  // 25 rows: y = 320 is row 20 from the bottom, so the two rows are 3 and 4 from the top.
  for (int row = 3; row <= 4; ++row) {
    for (int col = 2; col < 7; ++col) {
      EXPECT_EQ(s.at(col, row).role, plat::Role::Window) << col << "," << row;
      EXPECT_EQ(s.at(col, row).ch, U' ');
    }
  }
  EXPECT_EQ(s.at(7, 3).role, plat::Role::Desktop);
  EXPECT_EQ(s.at(2, 5).role, plat::Role::Desktop);
  // Painted once, then nothing more until something invalidates it again.
  TheLog().Take();
  ui.Run([] {});
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_FALSE(TheLog().Has("w:paint"));
}

TEST_F(Paint, UpdateWindowPaintsAtOnceAndIdlenessWaitsForPainting) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  ASSERT_TRUE(desk.WaitIdle());
  TheLog().Take();
  const std::vector<std::string> order = ui.Get<std::vector<std::string>>([&] {
    WinInvalidateRect(w, nullptr, FALSE);
    TheLog().Add(plat::AllIdle() ? "idle" : "busy");
    WinUpdateWindow(w);
    TheLog().Add("updated");
    return TheLog().Take();
  });
  const std::vector<std::string> want = {"busy", "w:paint", "updated"};
  EXPECT_EQ(order, want);
}

// A paint that may wait for its time (a title changed again within one frame) is not handed out
// before it, an invalidation due sooner stands whatever comes after it, and a window waiting so
// keeps its thread from counting as idle.
TEST_F(Paint, APaintThatMayWaitIsTakenAtItsTimeOrAtASoonerOnesTime) {
  enum class When { Now, Past, Later };
  struct Case {
    const char* name;
    std::vector<When> invalidations;
    bool paintableNow;
  };
  const Case cases[] = {
      {"later", {When::Later}, false},
      {"past", {When::Past}, true},
      {"later, then now", {When::Later, When::Now}, true},
      {"now, then later", {When::Now, When::Later}, true},
      {"later twice", {When::Later, When::Later}, false},
  };
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  ASSERT_TRUE(desk.WaitIdle());
  for (const Case& c : cases) {
    TheLog().Take();
    const bool paintable = ui.Get<bool>([&] {
      const auto now = std::chrono::steady_clock::now();
      for (When when : c.invalidations) {
        if (when == When::Now) WinInvalidateRect(w, nullptr, FALSE);
        if (when == When::Past) plat::InvalidateFrom(w, now - std::chrono::seconds(1));
        if (when == When::Later) plat::InvalidateFrom(w, now + std::chrono::hours(1));
      }
      QMSG qmsg{};
      return WinPeekMsg(ui.hab(), &qmsg, w, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE;
    });
    EXPECT_EQ(paintable, c.paintableNow) << c.name;
    if (!c.paintableNow) {
      // Waiting for its time, the window keeps the desktop busy and stays unpainted.
      EXPECT_FALSE(desk.WaitIdle(100)) << c.name;
      EXPECT_FALSE(TheLog().Has("w:paint")) << c.name;
      ui.Run([&] { WinInvalidateRect(w, nullptr, FALSE); });
    }
    ASSERT_TRUE(desk.WaitIdle()) << c.name;
    EXPECT_TRUE(TheLog().Has("w:paint")) << c.name;
  }
}

}  // namespace
}  // namespace core_test
