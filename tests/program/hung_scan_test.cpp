// A scan held in a directory read, as by a file system that does not answer: the window stays
// "CLOSING..." after the user closed it, and a close request that comes late offers, in a box of
// the desktop, to end the program at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "program_fixture.h"

using namespace talvero_test;
using plat::testing::failpoints::SetHook;

using HungScan = FailpointTest;

namespace {

// Holds every read of the directory `hostDir` until released.
class HeldReads {
 public:
  explicit HeldReads(std::string hostDir) : dir_(std::move(hostDir)) {
    SetHook("ReadDirectory", [this](std::string_view dir) {
      if (dir.ends_with('/')) dir.remove_suffix(1);
      if (dir != dir_) return;
      std::unique_lock lock(mutex_);
      ++held_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
    });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  bool WaitHeld() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return held_ > 0; });
  }

 private:
  const std::string dir_;
  std::mutex mutex_;  // guards held_, released_
  std::condition_variable cv_;
  int held_ = 0;
  bool released_ = false;
};

// The program on a tree whose directory "stuck" does not answer, until the run ends: the read is
// released before the program is waited for.
struct StuckRun {
  // `alsoDir`: a directory beside "stuck", holding one file.
  explicit StuckRun(std::chrono::milliseconds offerAfter, const char* alsoDir = nullptr)
      : held((tree.Files("stuck", 2), alsoDir ? tree.Files(alsoDir, 1) : void(),
              tree.Path("stuck"))),
        run({ProgramPath(tree.root())}) {
    plat::testing::SetEndNowOffer(offerAfter, [this] { ++ended; });
  }
  ~StuckRun() { held.Release(); }

  TempTree tree;
  HeldReads held;
  ProgramRun run;
  std::atomic<int> ended{0};
};

void CtrlW(ProgramRun& run) { run.desk().Char(U'w', KC_CTRL); }
void AltF4(ProgramRun& run) { run.desk().Key(VK_F4, KC_ALT); }
void WindowListDelete(ProgramRun& run) {
  run.desk().Key(VK_F9);
  ASSERT_TRUE(run.desk().WaitFor([&] { return run.desk().ScreenContains("Window list"); }));
  run.desk().Key(VK_DELETE);
}
void Nothing(ProgramRun&) {}

}  // namespace

TEST_F(HungScan, ALateCloseRequestOffersToEndTheProgramAndYesEndsIt) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds offerAfter;
    std::function<void(ProgramRun&)> again;  // the user's next request after the first Ctrl+W
    bool offered;
    char32_t answer;  // 'y' or 'n', when offered
  } cases[] = {
      {"Ctrl+W again, late: yes", milliseconds(0), CtrlW, true, U'y'},
      {"Alt+F4 again, late: no", milliseconds(0), AltF4, true, U'n'},
      {"Delete in the window list, late: yes", milliseconds(0), WindowListDelete, true, U'y'},
      {"Ctrl+W again, early", hours(1), CtrlW, false, 0},
      {"the first close alone", milliseconds(0), Nothing, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StuckRun stuck(c.offerAfter);
    ProgramRun& run = stuck.run;
    ASSERT_TRUE(stuck.held.WaitHeld());
    ASSERT_TRUE(run.WaitWindowCount(1));
    const HWND frame = run.Windows()[0].hwndFrame;

    CtrlW(run);
    ASSERT_TRUE(run.desk().WaitFor([&] { return run.TitleOf(frame) == "TALVERO: CLOSING..."; }));
    EXPECT_TRUE(run.desk().MessageBoxes().empty()) << "the first close offers nothing";
    c.again(run);
    if (c.offered) {
      ASSERT_TRUE(run.WaitMessageBox());
      const plat::testing::OpenBox box = run.desk().MessageBoxes().back();
      EXPECT_EQ(box.caption, "Window not closing");
      EXPECT_NE(box.text.find("was asked to close 0 s ago and is still open"), std::string::npos)
          << box.text;
      EXPECT_NE(box.text.find("End the program now"), std::string::npos) << box.text;
      run.desk().Char(c.answer);
      ASSERT_TRUE(run.desk().WaitFor([&] { return run.desk().MessageBoxes().empty(); }));
    } else {
      // The window list opens on the next key once the close request was handled: no box came.
      run.desk().Key(VK_F9);
      ASSERT_TRUE(run.desk().WaitFor([&] { return run.desk().ScreenContains("Window list"); }));
      EXPECT_TRUE(run.desk().MessageBoxes().empty());
    }
    EXPECT_EQ(stuck.ended, c.offered && c.answer == U'y' ? 1 : 0);
    // Whatever was answered, the program's own window is as it was: closing, and it ends the
    // program normally once the read returns.
    EXPECT_EQ(run.TitleOf(frame), "TALVERO: CLOSING...");
    EXPECT_FALSE(run.IsWindowGone(frame));
    stuck.held.Release();
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(stuck.ended, c.offered && c.answer == U'y' ? 1 : 0);
  }
}

// Ctrl+Q closes every window, each by its own close path: a window whose fill has ended goes,
// the one whose scan is held says CLOSING and stays. A Ctrl+Q seconds later (the desktop's
// clock moved on) is a late close request for it: the one offer to end the program.
TEST_F(HungScan, CtrlQClosesEveryWindowAndLaterOffersToEndTheProgram) {
  for (const char32_t answer : {U'n', U'y'}) {
    SCOPED_TRACE(answer == U'y' ? "yes" : "no");
    StuckRun stuck(std::chrono::seconds(3), "a");
    ProgramRun& run = stuck.run;
    ASSERT_TRUE(stuck.held.WaitHeld());
    ASSERT_TRUE(run.WaitWindowCount(1));
    const DirWindow first = run.Windows()[0];
    PCNRITEM a = nullptr;
    ASSERT_TRUE(run.desk().WaitFor(
        [&] { return (a = OnPeer([&] { return ChildNamed(first.hwndCnr, nullptr, "a"); })); }));
    run.Enter(first, a);  // a second window, filled from the records the first holds
    ASSERT_TRUE(run.WaitWindowCount(2));
    const DirWindow second = run.OtherWindow(first);
    ASSERT_TRUE(run.desk().WaitFor([&] {
      return run.TitleOf(second.hwndFrame).find('[') != std::string::npos;
    })) << run.TitleOf(second.hwndFrame);

    run.desk().Char(U'q', KC_CTRL);
    ASSERT_TRUE(run.desk().WaitFor([&] { return run.IsWindowGone(second.hwndFrame); }));
    EXPECT_EQ(run.TitleOf(first.hwndFrame), "TALVERO: CLOSING...");
    // The window list opens on the next key once Ctrl+Q was handled: no box came.
    run.desk().Key(VK_F9);
    ASSERT_TRUE(run.desk().WaitFor([&] { return run.desk().ScreenContains("Window list"); }));
    EXPECT_TRUE(run.desk().MessageBoxes().empty()) << "the first Ctrl+Q offers nothing";
    run.desk().Key(VK_ESC);

    plat::testing::AdvanceClock(std::chrono::seconds(4));
    run.desk().Char(U'q', KC_CTRL);
    ASSERT_TRUE(run.WaitMessageBox());
    const plat::testing::OpenBox box = run.desk().MessageBoxes().back();
    EXPECT_EQ(box.caption, "Window not closing");
    EXPECT_NE(box.text.find("was asked to close 4 s ago"), std::string::npos) << box.text;
    run.desk().Char(answer);
    ASSERT_TRUE(run.desk().WaitFor([&] { return run.desk().MessageBoxes().empty(); }));
    EXPECT_EQ(stuck.ended, answer == U'y' ? 1 : 0);
    EXPECT_EQ(run.TitleOf(first.hwndFrame), "TALVERO: CLOSING...");
    stuck.held.Release();
    EXPECT_EQ(run.Join(), 0);
  }
}
