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

}  // namespace
}  // namespace core_test
