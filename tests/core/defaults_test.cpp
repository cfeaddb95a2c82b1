// Default processing, position changes, texts across threads, failpoints and the layers the
// compositor draws.
#include "core_fixture.h"
#include "display/display.h"
#include "display/headless/headless.h"
#include "kernel/failpoint.h"

namespace core_test {
namespace {

using Defaults = CoreTest;
using Lines = std::vector<std::string>;

// The log without the paints that follow every change of size.
Lines TakeWithoutPaints() {
  Lines out;
  // Take empties the log, dropped paints included, so each call sees only what came since the
  // previous one.
  for (std::string& l : TheLog().Take()) {
    if (l.find(":paint") == std::string::npos) out.push_back(std::move(l));
  }
  return out;
}

TEST_F(Defaults, KeysAWindowDoesNotUseGoUpToItsParent) {
  UiThread ui;
  const HWND frame = ui.MakeWindow("frame");
  const HWND child = ui.MakeWindow("child", frame);
  SetHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* r) {
    // Only the child declines the key. Returning true skips the recorder's own WM_CHAR case, which
    // would have answered TRUE itself and hidden whether the frame was ever asked.
    if (msg != WM_CHAR || hwnd != child) return false;
    *r = WinDefWindowProc(hwnd, msg, mp1, mp2);
    return true;
  });
  const MRESULT r = ui.Get<MRESULT>(
      [&] { return WinSendMsg(child, WM_CHAR, MPFROM2SHORT(KC_CHAR, 0), MPFROMLONG(97)); });
  EXPECT_EQ(LONGFROMMR(r), TRUE) << "the frame's answer comes back";
  EXPECT_TRUE(TheLog().Has("frame:char:97"));
  // A top-level window's unused key ends at the desktop: FALSE.
  SetHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* res) {
    // With no test for the window, the frame now declines as well, and the key has no recorder
    // left to answer it.
    if (msg != WM_CHAR) return false;
    *res = WinDefWindowProc(hwnd, msg, mp1, mp2);
    return true;
  });
  EXPECT_EQ(ui.Get<MRESULT>([&] { return WinSendMsg(frame, WM_CHAR, 0, MPFROMLONG(97)); }),
            nullptr);
}

TEST_F(Defaults, AWindowCanAdjustItsPositionBeforeItIsApplied) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  // Edits the SWP in place and returns false, so default processing still follows and the caller's
  // position change goes on with the new values.
  SetHook([&](HWND, ULONG msg, MPARAM mp1, MPARAM, MRESULT*) {
    if (msg == WM_ADJUSTWINDOWPOS) {
      const PSWP pswp = static_cast<PSWP>(PVOIDFROMMP(mp1));
      TheLog().Add("adjust");
      // The call below passes a zero rectangle with SWP_MAXIMIZE alone. The hook fills in the
      // whole 80 x 25 desktop, 80 * 8 = 640 by 25 * 16 = 400, and adds the flags that make the
      // move and the size count.
      if (pswp->fl & SWP_MAXIMIZE) {  // as a frame chooses its maximized rectangle
        pswp->x = pswp->y = 0;
        pswp->cx = 640;
        pswp->cy = 400;
        pswp->fl |= SWP_MOVE | SWP_SIZE;
      }
    }
    return false;
  });
  // Drops the lines logged while the window was created.
  TheLog().Take();
  ui.Run([&] { WinSetWindowPos(w, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE); });
  EXPECT_EQ(TakeWithoutPaints(), (Lines{"adjust", "w:size:640x400"}));
  SWP swp{};
  ASSERT_TRUE(WinQueryWindowPos(w, &swp));
  EXPECT_EQ(swp.cx, 640);
  EXPECT_EQ(swp.cy, 400);
  // SWP_NOADJUST keeps WM_ADJUSTWINDOWPOS from being sent, so no "adjust" line comes before the
  // size.
  ui.Run([&] { WinSetWindowPos(w, NULLHANDLE, 0, 0, 16, 32, SWP_SIZE | SWP_NOADJUST); });
  EXPECT_EQ(TakeWithoutPaints(), (Lines{"w:size:16x32"}));
  ui.Run([&] { WinSetWindowPos(w, NULLHANDLE, 0, 0, 16, 32, SWP_SIZE | SWP_NOADJUST); });
  EXPECT_TRUE(TakeWithoutPaints().empty()) << "no WM_SIZE when the size stays";
  EXPECT_FALSE(WinSetWindowPos(NULLHANDLE, NULLHANDLE, 0, 0, 1, 1, SWP_SIZE));
}

TEST_F(Defaults, ATitleSetFromAnotherThreadIsThereAtOnceAndTheWindowIsTold) {
  UiThread ui;
  const HWND w = ui.MakeWindow("old");
  std::atomic<int> told{0};
  std::atomic<bool> onOwner{false};
  SetHook([&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == WM_SETWINDOWPARAMS) {
      // Noted before it is counted: the test reads onOwner once it sees the count.
      onOwner = std::this_thread::get_id() == ui.id();
      ++told;
    }
    return false;
  });
  OnPeer([&](HAB) {
    EXPECT_TRUE(WinSetWindowText(w, "TALVERO: Processing C:\\x..."));
    char buf[64] = {};
    EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 27);
    EXPECT_STREQ(buf, "TALVERO: Processing C:\\x...");
    EXPECT_EQ(WinQueryWindowTextLength(w), 27);
  });
  ASSERT_TRUE(desk.WaitFor([&] { return told == 1; }));
  EXPECT_TRUE(onOwner);
}

// Titles set while the window's thread is busy: it is told once, when it gets to its queue, and
// then reads the last of them; a title set once it is idle again is told too.
TEST_F(Defaults, TitlesSetWhileTheWindowsThreadIsBusyAreToldOnce) {
  UiThread ui;
  const HWND w = ui.MakeWindow("old");
  // Lets the messages of creation drain before the hook starts counting.
  ASSERT_TRUE(desk.WaitIdle());
  std::atomic<int> told{0};
  std::mutex readMutex;  // guards lastRead
  std::string lastRead;
  SetHook([&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == WM_SETWINDOWPARAMS) {
      char buf[64] = {};
      WinQueryWindowText(hwnd, sizeof buf, buf);
      const std::lock_guard<std::mutex> lock(readMutex);
      lastRead = buf;
      ++told;
    }
    return false;
  });
  // Two promises order the threads: busy holds the setter back until the job has begun, and set
  // holds the job until the third title is in place. Without them the window could be told between
  // two titles, and the count of one would depend on timing.
  std::promise<void> busy;  // the window's thread has begun its job
  std::shared_future<void> working = busy.get_future().share();
  std::promise<void> set;
  std::shared_future<void> done = set.get_future().share();
  // A plain thread that never calls WinInitialize, so setting a title must work without an anchor
  // block.
  std::thread setter([&] {
    working.wait();
    for (const char* title : {"one", "two", "three"}) EXPECT_TRUE(WinSetWindowText(w, title));
    set.set_value();
  });
  // The window's thread is busy from before the first title is set until all three are.
  ui.Run([&] {
    busy.set_value();
    done.wait();
  });
  setter.join();
  // Waiting for idle rather than for the first notice gives a surplus one the time to arrive and
  // be counted.
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(told, 1);
  auto read = [&] {
    const std::lock_guard<std::mutex> lock(readMutex);
    return lastRead;
  };
  EXPECT_EQ(read(), "three");

  // Shows that merging ends once the notice is delivered: a pending mark that was never cleared
  // would swallow this title.
  OnPeer([&](HAB) { EXPECT_TRUE(WinSetWindowText(w, "four")); });
  ASSERT_TRUE(desk.WaitFor([&] { return told == 2; }));
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(read(), "four");
}

TEST_F(Defaults, AnArmedFailpointFailsTheCallWithItsError) {
  UiThread ui;
  // An armed code of 0 yields the general PMERR_FAILPOINT; any other code comes back as the error
  // itself.
  struct Case {
    const char* name;
    ULONG armed;
    ERRORID want;
  } cases[] = {{"WinCreateWindow", 0, PMERR_FAILPOINT},
               {"WinCreateWindow", PMERR_NO_MEMORY, PMERR_NO_MEMORY},
               {"WinSetWindowText", PMERR_INVALID_HWND, PMERR_INVALID_HWND}};
  // Made before anything is armed, since an armed WinCreateWindow would fail here instead of in
  // the case.
  const HWND w = ui.MakeWindow("w");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::failpoint::Arm(c.name, c.armed, 1);
    // The call and the query of its error share one job, because the last error belongs to the
    // thread that made the call.
    const auto [ok, err] = ui.Get<std::pair<bool, ERRORID>>([&] {
      const bool done = std::string(c.name) == "WinCreateWindow"
                            ? WinCreateWindow(HWND_DESKTOP, kRecorder, "x", 0, 0, 0, 0, 0,
                                              NULLHANDLE, HWND_TOP, 0, nullptr, nullptr) != 0
                            : WinSetWindowText(w, "new") != FALSE;
      return std::make_pair(done, WinGetLastError(ui.hab()));
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, c.want);
    plat::failpoint::DisarmAll();
  }
}

TEST_F(Defaults, LayersRunBottomToTopWithOverlaysLastAndChildrenClipped) {
  UiThread ui;
  const HWND a = ui.MakeWindow("a");
  const HWND child = ui.MakeWindow("child", a);
  const HWND overlay = ui.MakeWindow("overlay", a);  // a menu opened from a
  const HWND b = ui.MakeWindow("b");
  const HWND hidden = ui.MakeWindow("hidden");
  ui.Run([&] {
    plat::SetOverlay(overlay, true);
    // a: 10 x 4 cells at (0, 0); its child hangs 2 cells over a's right edge; b lies above a.
    WinSetWindowPos(a, NULLHANDLE, 0, 16 * 21, 80, 64, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Child pixels count from a's lower-left corner: x 64 is column 8 and y 0 is a's bottom row,
    // 3. Its 4 columns reach to 12 while a ends at 10, so the clip keeps 2.
    WinSetWindowPos(child, NULLHANDLE, 64, 0, 32, 16, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Columns 9 to 13 and rows 2 to 3 on the screen, past a's right edge and over part of both the
    // child and b.
    WinSetWindowPos(overlay, NULLHANDLE, 72, 0, 40, 32, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // The bottom edge is 22 rows up and the height is 2 rows, so the top row is 25 - 22 - 2 = 1.
    WinSetWindowPos(b, NULLHANDLE, 40, 16 * 22, 80, 32, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Without SWP_SHOW the window stays hidden and must not appear among the layers.
    WinSetWindowPos(hidden, NULLHANDLE, 0, 0, 80, 32, SWP_MOVE | SWP_SIZE);
  });
  const std::vector<plat::Layer> layers = plat::VisibleLayers();
  ASSERT_EQ(layers.size(), 4u);
  auto is = [](const plat::CellRect& r, int col, int row, int cols, int rows) {
    return r.col == col && r.row == row && r.cols == cols && r.rows == rows;
  };
  EXPECT_TRUE(is(layers[0].rect, 0, 0, 10, 4));  // a
  EXPECT_TRUE(is(layers[1].rect, 8, 3, 4, 1));   // the child ...
  EXPECT_TRUE(is(layers[1].clip, 8, 3, 2, 1));   // ... cut at a's edge
  EXPECT_TRUE(is(layers[2].rect, 5, 1, 10, 2));  // b
  EXPECT_TRUE(is(layers[3].rect, 9, 2, 5, 2));   // the overlay, last ...
  EXPECT_TRUE(is(layers[3].clip, 9, 2, 5, 2));   // ... and not cut by a
  // Hit testing follows the same order and clips: this cell lies in a, the child and the overlay,
  // and the topmost wins. One column to the left the overlay is gone and the child answers.
  EXPECT_EQ(plat::WindowFromScreenCell(9, 3), overlay);
  EXPECT_EQ(plat::WindowFromScreenCell(8, 3), child);
  EXPECT_EQ(plat::WindowFromScreenCell(6, 1), b);
  EXPECT_EQ(plat::WindowFromScreenCell(0, 0), a);
  EXPECT_EQ(plat::WindowFromScreenCell(0, 24), NULLHANDLE);
}

// A display that cannot be had.
class NoScreen : public plat::DisplayDriver {
 public:
  // The test looks for this reason in the captured standard error.
  bool Open(std::string& why) override {
    why = "no screen for this test";
    return false;
  }
  void Close() override {}
  int Cols() const override { return 0; }
  int Rows() const override { return 0; }
  void Present(const plat::Surface&) override {}
  void WaitInput(int, std::vector<plat::InputEvent>&) override {}
  void Wake() override {}
  void Beep(ULONG, ULONG) override {}
  void Alarm(ULONG) override {}
};

// Makes no UiThread first, because the display starts with the first anchor block and the factory
// must be replaced before that.
TEST_F(Defaults, WithoutADisplayWinInitializeFailsAndLaterSucceeds) {
  desk.CaptureStderr();
  plat::display::SetDriverFactory([] { return std::make_unique<NoScreen>(); });
  OnPeer([](HAB hab) { EXPECT_EQ(hab, NULLHANDLE); });
  EXPECT_NE(desk.TakeStderr().find("no screen for this test"), std::string::npos);
  // The failure must not be remembered. A width of 40 instead of the fixture's 80 proves that the
  // new driver is the one in use.
  plat::display::SetDriverFactory([] { return plat::MakeHeadlessDriver(40, 10); });
  OnPeer([](HAB hab) {
    EXPECT_NE(hab, NULLHANDLE);
    EXPECT_EQ(plat::ScreenCols(), 40);
  });
}

TEST_F(Defaults, AModalLoopRunsUntilDoneAndHandsWmQuitOnToTheLoopAroundIt) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  bool done = false;  // the UI thread's own
  SetHook([&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == WM_USER + 5) done = true;
    return false;
  });
  // Everything runs inside one job, so the modal loops are nested in the dispatch of the thread's
  // own loop, and the hook and the condition share done without a lock.
  ui.Run([&] {
    // Ended by a posted message, served and dispatched as WinGetMsg would.
    WinPostMsg(w, WM_USER + 5, 0, 0);
    EXPECT_TRUE(plat::RunModalLoop(ui.hab(), [&] { return done; }));
    // Ended by WM_QUIT, which is left for the thread's own loop.
    done = false;
    // A post to no window goes to the calling thread's own queue.
    WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
    EXPECT_FALSE(plat::RunModalLoop(ui.hab(), [&] { return done; }));
    QMSG q{};
    // Finding WM_QUIT proves the modal loop left it there. Removing it keeps the thread's own loop
    // running until UiThread's destructor ends it.
    EXPECT_TRUE(WinPeekMsg(ui.hab(), &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));
  });
}

TEST_F(Defaults, ThePointerStartsInTheMiddleOfTheScreenAndGoesWhereItIsPut) {
  OnPeer([](HAB) {
    POINTL pt{};
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pt));
    EXPECT_EQ(pt.x, 80 * 8 / 2);
    EXPECT_EQ(pt.y, 25 * 16 / 2);
    // Neither 17 nor 33 is a multiple of the 8 x 16 cell, so a position snapped to the cell grid
    // would be noticed.
    ASSERT_TRUE(WinSetPointerPos(HWND_DESKTOP, 17, 33));
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pt));
    EXPECT_EQ(pt.x, 17);
    EXPECT_EQ(pt.y, 33);
  });
}

}  // namespace
}  // namespace core_test
