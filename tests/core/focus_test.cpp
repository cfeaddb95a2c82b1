// Focus and activation: who is told what, in which order, and what a click activates.
#include <algorithm>
#include <tuple>

#include "core_fixture.h"

namespace core_test {
namespace {

class Focus : public CoreTest {
 protected:
  Focus() {
    SetHook([](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT*) {
      char name[16] = {};
      WinQueryWindowText(hwnd, sizeof name, name);
      if (msg == WM_ACTIVATE)
        TheLog().Add(std::string(name) + ":activate:" + std::to_string(SHORT1FROMMP(mp1)));
      if (msg == WM_SETFOCUS)
        TheLog().Add(std::string(name) + ":focus:" + std::to_string(SHORT1FROMMP(mp2)));
      return false;
    });
  }
  using Lines = std::vector<std::string>;
  using Arrivals = std::vector<Arrival>;
  // The focus and activation notices since the last call, in an order of their own (those of
  // two threads interleave as they will).
  static Arrivals Notices() {
    Arrivals got = TheLog().arrivals.Take({WM_ACTIVATE, WM_SETFOCUS});
    std::sort(got.begin(), got.end(), [](const Arrival& a, const Arrival& b) {
      return std::tie(a.window, a.msg) < std::tie(b.window, b.msg);
    });
    return got;
  }
};

TEST_F(Focus, SettingTheFocusActivatesItsFrameAndTellsBothSides) {
  UiThread ui;
  const HWND f1 = ui.MakeWindow("f1");
  const HWND c1 = ui.MakeWindow("c1", f1);
  const HWND f2 = ui.MakeWindow("f2");
  ASSERT_TRUE(desk.WaitIdle());  // the new windows' paints are done
  TheLog().Take();
  Notices();
  struct Step {
    HWND to;
    Lines told;
    HWND active;
    HWND focus;
  } steps[] = {
      {f1, {"f1:activate:1", "f1:focus:1"}, f1, f1},
      {c1, {"f1:focus:0", "c1:focus:1"}, f1, c1},
      {f2, {"f1:activate:0", "f2:activate:1", "c1:focus:0", "f2:focus:1"}, f2, f2},
      {c1, {"f2:activate:0", "f1:activate:1", "f2:focus:0", "c1:focus:1"}, f1, c1},
  };
  for (const Step& s : steps) {
    ui.Run([&] { EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, s.to)); });
    EXPECT_EQ(TheLog().Take(), s.told);
    for (const Arrival& n : Notices())  // windows of the own thread are told by a send
      EXPECT_EQ(n, (Arrival{n.window, n.msg, Came::Sent, ui.hmq()}));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), s.active);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), s.focus);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), s.active) << "the active frame is on top";
  }
}

TEST_F(Focus, AnOverlayTakesTheFocusWithoutChangingTheActiveFrame) {
  UiThread ui;
  const HWND frame = ui.MakeWindow("frame");
  const HWND menu = ui.MakeWindow("menu");
  ui.Run([&] {
    plat::SetOverlay(menu, true);
    WinSetFocus(HWND_DESKTOP, frame);
  });
  ASSERT_TRUE(desk.WaitIdle());
  TheLog().Take();
  ui.Run([&] { WinSetFocus(HWND_DESKTOP, menu); });
  EXPECT_EQ(TheLog().Take(), (Lines{"frame:focus:0", "menu:focus:1"}));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
}

// A menu opened over a frame is an overlay child of it: activating the frame again takes the
// focus back from the menu.
TEST_F(Focus, ActivatingAFrameTakesTheFocusBackFromItsOverlayChild) {
  UiThread ui;
  const HWND frame = ui.MakeWindow("frame");
  const HWND menu = ui.MakeWindow("menu", frame);
  ui.Run([&] {
    plat::SetOverlay(menu, true);
    WinSetFocus(HWND_DESKTOP, menu);
  });
  ASSERT_TRUE(desk.WaitIdle());
  ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), menu);
  ui.Run([&] { EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, frame)); });
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), frame);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
}

TEST_F(Focus, AFrameOfAnotherThreadIsToldByPostAndTheActiveFrameGoingHandsOver) {
  UiThread a, b;
  const HWND fa = a.MakeWindow("fa");
  const HWND fb = b.MakeWindow("fb");
  a.Run([&] { WinSetWindowPos(fa, NULLHANDLE, 0, 0, 80, 32, SWP_SIZE | SWP_SHOW); });
  b.Run([&] { WinSetFocus(HWND_DESKTOP, fb); });
  ASSERT_TRUE(desk.WaitIdle());
  Notices();
  a.Run([&] { WinSetFocus(HWND_DESKTOP, fa); });  // fb hears of it later, on its own thread
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_TRUE(TheLog().Has("fb:activate:0"));
  const Arrivals told = {
      {"fa", WM_ACTIVATE, Came::Sent, a.hmq()},
      {"fa", WM_SETFOCUS, Came::Sent, a.hmq()},
      {"fb", WM_ACTIVATE, Came::Posted, NULLHANDLE},
      {"fb", WM_SETFOCUS, Came::Posted, NULLHANDLE},
  };
  EXPECT_EQ(Notices(), told) << "a's own window by a send, b's by a post";
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), fa);
  // When the active frame is destroyed, the topmost shown one left takes over.
  b.Run([&] { WinShowWindow(fb, TRUE); });
  a.Run([&] { WinDestroyWindow(fa); });
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), fb);
}

// A window the user did not choose only borrows the focus: the window that had it hears that it
// was lent (kFocusLent), and hears again, without the mark, only when the user or its own thread
// puts the focus elsewhere. Focusing its frame gives it back.
TEST_F(Focus, AWindowTakingTheFocusUnaskedBorrowsItFromTheWindowThatHadIt) {
  SetHook([](HWND hwnd, ULONG msg, MPARAM, MPARAM mp2, MRESULT*) {
    char name[16] = {};
    WinQueryWindowText(hwnd, sizeof name, name);
    if (msg == WM_SETFOCUS) {
      const bool lent = plat::FocusLent(mp2);
      TheLog().Add(std::string(name) + (SHORT1FROMMP(mp2) ? ":gain" : lent ? ":lent" : ":lost"));
    }
    return false;
  });
  UiThread a, b;
  const HWND f1 = a.MakeWindow("f1");
  const HWND c1 = a.MakeWindow("c1", f1, WS_VISIBLE);
  const HWND f2 = a.MakeWindow("f2");
  const HWND box = a.MakeWindow("box");
  const HWND fb = b.MakeWindow("fb");
  a.Run([&] {
    // f1 on the left half of the 80 x 25 screen, f2 on the right; the box is an overlay.
    WinSetWindowPos(f1, NULLHANDLE, 0, 0, 320, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinSetWindowPos(c1, NULLHANDLE, 0, 0, 320, 400, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(f2, NULLHANDLE, 320, 0, 320, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    plat::SetOverlay(box, true);
    plat::SetFocusBorrower(box);
  });
  b.Run([&] { WinSetWindowPos(fb, NULLHANDLE, 0, 0, 80, 32, SWP_SIZE | SWP_SHOW); });
  const struct {
    const char* what;
    std::function<void()> take;  // a window takes the focus from c1
    Lines toldOnTaking;
    std::function<void()> after;
    Lines toldAfter;
    HWND focus;
  } cases[] = {
      {"a box takes it and gives it back",
       [&] { a.Run([&] { WinSetFocus(HWND_DESKTOP, box); }); },
       {"box:gain", "c1:lent"},
       [&] { a.Run([&] { WinSetFocus(HWND_DESKTOP, c1); }); },
       {"box:lost", "c1:gain"},
       c1},
      {"a box of another thread",
       [&] { b.Run([&] { WinSetFocus(HWND_DESKTOP, box); }); },
       {"box:gain", "c1:lent"},
       [&] { b.Run([&] { WinSetFocus(HWND_DESKTOP, c1); }); },
       {"box:lost", "c1:gain"},
       c1},
      {"another thread's window; the user presses on the lender's frame",
       [&] { b.Run([&] { WinSetFocus(HWND_DESKTOP, fb); }); },
       {"c1:lent", "fb:gain"},
       [&] { desk.Click(20, 3); },
       {"c1:gain", "fb:lost"},
       c1},
      {"a box; the user presses on another frame",
       [&] { a.Run([&] { WinSetFocus(HWND_DESKTOP, box); }); },
       {"box:gain", "c1:lent"},
       [&] { desk.Click(60, 3); },
       {"box:lost", "c1:lost", "f2:gain"},
       f2},
      {"a box; the lender's own thread puts the focus elsewhere",
       [&] { a.Run([&] { WinSetFocus(HWND_DESKTOP, box); }); },
       {"box:gain", "c1:lent"},
       [&] { a.Run([&] { WinSetFocus(HWND_DESKTOP, f2); }); },
       {"box:lost", "c1:lost", "f2:gain"},
       f2},
  };
  // The focus notices since the last call, sorted: those of two threads interleave as they will.
  auto told = [] {
    Lines got = TheLog().Take();
    std::erase_if(got, [](const std::string& l) {
      return !l.ends_with(":gain") && !l.ends_with(":lent") && !l.ends_with(":lost");
    });
    std::sort(got.begin(), got.end());
    return got;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    a.Run([&] { WinSetFocus(HWND_DESKTOP, c1); });
    ASSERT_TRUE(desk.WaitIdle());
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), c1);
    TheLog().Take();
    c.take();
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(told(), c.toldOnTaking);
    EXPECT_EQ(plat::FocusLender(), c1);
    c.after();
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(told(), c.toldAfter);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c.focus);
    EXPECT_EQ(plat::FocusLender(), NULLHANDLE) << "the loan is over";
  }
}

TEST_F(Focus, APressOnAnInactiveFrameActivatesItBeforeTheButtonArrives) {
  UiThread ui;
  const HWND left = ui.MakeWindow("left");
  const HWND right = ui.MakeWindow("right");
  // Two windows of 10 x 5 cells side by side at the top of the 25-row screen.
  ui.Run([&] {
    WinSetWindowPos(left, NULLHANDLE, 0, 16 * 20, 80, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinSetWindowPos(right, NULLHANDLE, 80, 16 * 20, 80, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, left);
  });
  ASSERT_TRUE(desk.WaitIdle());
  TheLog().Take();
  desk.Click(12, 1);
  ASSERT_TRUE(desk.WaitIdle());
  const Lines log = TheLog().Take();
  const Lines want = {"left:activate:0", "right:activate:1", "left:focus:0", "right:focus:1",
                      "right:down:20,56"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), right);
}

}  // namespace
}  // namespace core_test
