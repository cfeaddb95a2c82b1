// A frame on the desktop: its title, its client, where the shell puts it, activation and focus,
// F6 cycling (a resized screen: frame_resize_test.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/frame/frame.h"
#include "core/desktop.h"
#include "core/window.h"
#include "frame_fixture.h"
#include "support/peer.h"

namespace frame_test {
namespace {

using plat::Role;

TEST_F(FrameDesktop, TitleShownAndHighlightedOnlyWhileActive) {
  TestFrame a = MakeFrame("Alpha window");
  TestFrame b = MakeFrame("Beta window");
  EXPECT_EQ(Active(), b.frame);
  int col = 0, row = 0;
  ASSERT_TRUE(Find("Alpha window", &col, &row));
  EXPECT_EQ(row, Rect(a.frame).row);
  EXPECT_EQ(RoleAt(col, row), Role::Title);
  ASSERT_TRUE(Find("Beta window", &col, &row));
  EXPECT_EQ(row, Rect(b.frame).row);
  EXPECT_EQ(RoleAt(col, row), Role::TitleActive);
  const plat::CellRect rb = Rect(b.frame);
  EXPECT_EQ(RoleAt(rb.col, rb.row + rb.rows - 1), Role::BorderActive);

  OnUi([&] { WinSetFocus(HWND_DESKTOP, a.frame); });
  EXPECT_EQ(Active(), a.frame);
  ASSERT_TRUE(Find("Alpha window", &col, &row));
  EXPECT_EQ(RoleAt(col, row), Role::TitleActive);
  EXPECT_EQ(RoleAt(Rect(a.frame).col, Rect(a.frame).row + 5), Role::BorderActive);
}

TEST_F(FrameDesktop, TitleChangesAndHostileTitlesReachTheScreenOnlyAsPlaceholders) {
  TestFrame a = MakeFrame("first");
  OnUi([&] { WinSetWindowText(a.frame, "TALVERO [/tmp/evil\x1b]2;owned\x07name]"); });
  EXPECT_FALSE(desk.ScreenContains("first"));
  EXPECT_TRUE(desk.ScreenContains("TALVERO [/tmp/evil"));
  const std::string text = desk.ScreenText();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
}

// Another thread sets the title again and again, as a scan does for each directory: each text is
// the window's at once, and the frame draws at most once per frame of the display however fast
// they come, ending with the last one.
TEST_F(FrameDesktop, ATitleChangedManyTimesWithinAFrameIsDrawnOncePerFrame) {
  TestFrame a = MakeFrame("first");
  ASSERT_TRUE(desk.WaitIdle());
  auto paints = [&] {
    unsigned n = 0;
    OnUi([&] { n = plat::frame::Data(a.frame)->paints; });
    return n;
  };
  const unsigned before = paints();
  const auto start = std::chrono::steady_clock::now();
  const int wrongReads = test_support::OnPeer([&] {
    int wrong = 0;
    for (int i = 0; i < 200; ++i) {
      const std::string title = "TALVERO: Processing dir" + std::to_string(i) + "...";
      WinSetWindowText(a.frame, title.c_str());
      // As the scan's next send does: the frame's thread takes the new title's notice at once.
      WinSendMsg(a.frame, WM_NULL, MPVOID, MPVOID);
      char read[64] = "";
      WinQueryWindowText(a.frame, sizeof read, read);
      if (title != read) ++wrong;
    }
    return wrong;
  });
  ASSERT_TRUE(desk.WaitIdle());
  const auto frames = (std::chrono::steady_clock::now() - start) / plat::frame::kTitlePace;
  EXPECT_EQ(wrongReads, 0);
  EXPECT_TRUE(desk.ScreenContains("TALVERO: Processing dir199...")) << desk.ScreenText();
  const unsigned drawn = paints() - before;
  EXPECT_GE(drawn, 1u);
  EXPECT_LE(drawn, static_cast<unsigned>(frames) + 2) << "over " << frames << " frames";
}

// The frame's own surface, as its paints left it (on the frame's thread).
std::shared_ptr<plat::SurfaceBox> SurfaceOf(HWND hwnd) {
  auto d = plat::core::DesktopState().Lock();
  plat::core::Window* w = plat::core::FindReal(*d, hwnd);
  return w ? w->surface : nullptr;
}

// Each change repaints the frame to what a whole paint of it draws; a change of the title alone
// writes the title's row alone (a cell below it, which the client covers and no paint of the
// title bar writes, keeps what was put there).
TEST_F(FrameDesktop, AFrameRepaintsAsAWholePaintDrawsAndANewTitleWritesItsRowAlone) {
  TestFrame a = MakeFrame("first");
  TestFrame b = MakeFrame("other");
  const struct Case {
    const char* what;
    std::function<void()> change;
    bool titleRowAlone;
  } cases[] = {
      {"a new title", [&] { WinSetWindowText(a.frame, "a new title"); }, true},
      {"a title too long for the bar",
       [&] { WinSetWindowText(a.frame, std::string(300, 'x').c_str()); }, true},
      {"activated", [&] { WinSetFocus(HWND_DESKTOP, a.frame); }, false},
      {"the title while active", [&] { WinSetWindowText(a.frame, "active"); }, true},
      {"maximized", [&] { WinSetWindowPos(a.frame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE); }, false},
      {"the title while maximized", [&] { WinSetWindowText(a.frame, "maximized"); }, true},
      {"deactivated", [&] { WinSetFocus(HWND_DESKTOP, b.frame); }, false},
  };
  const plat::Cell canary{U'#', Role::Hint};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(desk.WaitIdle());
    OnUi([&] { SurfaceOf(a.frame)->With([&](plat::Surface& s) { s.at(2, 2) = canary; }); });
    OnUi(c.change);
    ASSERT_TRUE(desk.WaitIdle());
    OnUi([&] {
      const std::shared_ptr<plat::SurfaceBox> box = SurfaceOf(a.frame);
      const plat::Surface painted = box->With([](plat::Surface& s) { return s; });
      EXPECT_EQ(painted.at(2, 2) == canary, c.titleRowAlone);
      plat::frame::Data(a.frame)->drawn.reset();  // the next paint is a whole one
      plat::frame::PaintFrame(a.frame);
      const plat::Surface whole = box->With([](plat::Surface& s) { return s; });
      ASSERT_EQ(painted.rows(), whole.rows());
      for (int row = 0; row < whole.rows(); ++row) {
        for (int col = 0; col < whole.cols(); ++col) {
          if (row == 2 && col == 2) continue;
          EXPECT_TRUE(painted.at(col, row) == whole.at(col, row)) << col << "," << row;
        }
      }
    });
  }
}

// When a new title is drawn, against the display's frames (20 ms apart): shortly before the next
// frame, so that the frame shows it; before the one after when the title was drawn for the next
// one already (never twice in one frame). Without frames on their cadence (a quiet spell, a
// display behind its time, no display) a pace after the last paint: at once after a quiet spell,
// and never more often than once a pace while the display lags.
TEST(TitleDue, ANewTitleIsDrawnOnceAndInTimeForEachFrameOfTheDisplay) {
  using plat::frame::kTitleLead;
  using plat::frame::kTitlePace;
  using std::chrono::milliseconds;
  const std::chrono::steady_clock::time_point t0{std::chrono::seconds(100)};  // now
  const struct Case {
    const char* what;
    milliseconds lastPaint;  // after t0
    std::optional<milliseconds> nextFrame;
    milliseconds due;
  } cases[] = {
      // The last frame went out at -5.
      {"drawn before the last frame: due before the next", milliseconds(-8), milliseconds(15),
       milliseconds(15) - kTitleLead},
      {"drawn for the next frame already: due before the one after", milliseconds(-3),
       milliseconds(15), milliseconds(15) + kTitlePace - kTitleLead},
      {"after a quiet spell: due already", milliseconds(-500), milliseconds(-400),
       milliseconds(-500) + kTitlePace},
      {"the display behind its time: a pace after the last paint", milliseconds(-2),
       milliseconds(-1), milliseconds(-2) + kTitlePace},
      {"no display: a pace after the last paint", milliseconds(0), std::nullopt, kTitlePace},
  };
  for (const Case& c : cases) {
    std::optional<std::chrono::steady_clock::time_point> next;
    if (c.nextFrame) next = t0 + *c.nextFrame;
    EXPECT_EQ(plat::frame::TitleDue(t0 + c.lastPaint, next, t0) - t0, c.due) << c.what;
  }
}

TEST_F(FrameDesktop, ALongTitleIsCutWithAMarkAndKeepsItsPathsEnd) {
  TestFrame t = MakeFrame("TALVERO [/usr/share/doc/packages/very-long-name/apt]");
  auto place = [&](int cols) {
    OnUi([&] {
      WinSetWindowPos(t.frame, NULLHANDLE, 10 * 8, (kRows - 5 - 8) * 16, cols * 8, 8 * 16,
                      SWP_MOVE | SWP_SIZE);
    });
  };
  place(30);
  EXPECT_EQ(CellsAt(10, 5, 30), U"[-] TALVERO [\u2026/apt]     [v][^]");
  EXPECT_EQ(RoleAt(23, 5), Role::Placeholder);
  EXPECT_EQ(RoleAt(22, 5), Role::TitleActive);
  place(50);
  EXPECT_EQ(CellsAt(10, 5, 50), U"[-] TALVERO [\u2026/packages/very-long-name/apt] [v][^]");
  place(60);
  EXPECT_EQ(CellsAt(10, 5, 60),
            U"[-] TALVERO [\u2026/share/doc/packages/very-long-name/apt] [v][^]");
  place(70);
  EXPECT_EQ(CellsAt(10, 5, 70),
            U"[-] TALVERO [/usr/share/doc/packages/very-long-name/apt]        [v][^]");
  // The minimized bar has room for the path's end only.
  OnUi([&] { WinSetWindowPos(t.frame, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE); });
  EXPECT_EQ(CellsAt(0, kWorkRows - 1, plat::frame::kMinimizedCols),
            U"[-] \u2026/apt]        [=][^]");
}

TEST_F(FrameDesktop, ClientFillsTheInsideAndHearsEveryResize) {
  TestFrame a = MakeFrame("client");
  const plat::CellRect f = Rect(a.frame);
  const plat::CellRect c = Rect(a.client);
  EXPECT_EQ(c, (plat::CellRect{f.col + 1, f.row + 1, f.cols - 2, f.rows - 2}));
  EXPECT_TRUE(WinIsWindowVisible(a.client));
  EXPECT_EQ(LastSize(a.client), (std::pair<int, int>{(f.cols - 2) * 8, (f.rows - 2) * 16}));

  OnUi(
      [&] { WinSetWindowPos(a.frame, NULLHANDLE, 80, 160, 50 * 8, 12 * 16, SWP_MOVE | SWP_SIZE); });
  const plat::CellRect f2 = Rect(a.frame);
  EXPECT_EQ(f2.cols, 50);
  EXPECT_EQ(f2.rows, 12);
  EXPECT_EQ(Rect(a.client), (plat::CellRect{f2.col + 1, f2.row + 1, 48, 10}));
  EXPECT_EQ(LastSize(a.client), (std::pair<int, int>{48 * 8, 10 * 16}));
}

TEST_F(FrameDesktop, ShellCascadesThreeFrames) {
  TestFrame a = MakeFrame("one");
  TestFrame b = MakeFrame("two");
  TestFrame c = MakeFrame("three");
  EXPECT_EQ(Rect(a.frame), (plat::CellRect{0, 0, 90, 30}));
  EXPECT_EQ(Rect(b.frame), (plat::CellRect{2, 1, 90, 30}));
  EXPECT_EQ(Rect(c.frame), (plat::CellRect{4, 2, 90, 30}));
}

TEST_F(FrameDesktop, ActivationPassesTheFocusInside) {
  TestFrame a = MakeFrame("A");
  // A fresh frame gives the focus to the client's first child (the container).
  EXPECT_EQ(Focus(), a.child);
  OnUi([&] { WinSetFocus(HWND_DESKTOP, a.child2); });
  TestFrame b = MakeFrame("B");
  EXPECT_EQ(Active(), b.frame);
  EXPECT_EQ(Focus(), b.child);
  // Back to A: the focus returns to the window that last had it there.
  OnUi([&] { WinSetFocus(HWND_DESKTOP, a.frame); });
  EXPECT_EQ(Active(), a.frame);
  EXPECT_EQ(Focus(), a.child2);
}

TEST_F(FrameDesktop, F6AndAltEscVisitEveryFrameInTurn) {
  TestFrame a = MakeFrame("A");
  TestFrame b = MakeFrame("B");
  TestFrame c = MakeFrame("C");
  ASSERT_EQ(Active(), c.frame);
  std::vector<HWND> visited;
  for (int i = 0; i < 3; ++i) {
    if (i == 1)
      desk.Key(VK_ESC, KC_ALT);
    else
      desk.Key(VK_F6);
    ASSERT_TRUE(desk.WaitIdle());
    visited.push_back(Active());
  }
  EXPECT_EQ(visited, (std::vector<HWND>{b.frame, a.frame, c.frame}));
  // The active frame is the one on top: its title shows.
  int col = 0, row = 0;
  EXPECT_TRUE(Find("C", &col, &row));
}

}  // namespace
}  // namespace frame_test
