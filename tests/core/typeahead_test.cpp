// Input typed ahead: each event goes where it would have gone typed slowly, to the window that
// has the focus (or the capture, or lies under the pointer) once the event before it has been
// handled, whatever that handling changed, on this thread or another.
#include <future>

#include "core_fixture.h"

namespace core_test {
namespace {

using Lines = std::vector<std::string>;

constexpr ULONG kMsgMoveFocus = WM_USER + 20;
constexpr char32_t kFirst = U'x';
constexpr char32_t kSecond = U'y';

std::string Char(const std::string& window, char32_t ch) {
  return window + ":char:" + std::to_string(static_cast<ULONG>(ch));
}

// The keys and button presses the windows were told of since the last call, without the
// positions.
Lines Inputs() {
  Lines got;
  for (std::string& line : TheLog().Take()) {
    if (line.find(":char:") != std::string::npos) got.push_back(line);
    const size_t down = line.find(":down:");
    if (down != std::string::npos) got.push_back(line.substr(0, down + 5));
  }
  return got;
}

class TypeAhead : public CoreTest {
 protected:
  TypeAhead() {
    a = ui.MakeWindow("a", HWND_DESKTOP, WS_VISIBLE);
    b = ui.MakeWindow("b", HWND_DESKTOP, WS_VISIBLE);
    c = peer.MakeWindow("c", HWND_DESKTOP, WS_VISIBLE);
    ui.Run([&] {
      WinSetWindowPos(a, HWND_TOP, 0, 0, 10 * plat::kCellW, 2 * plat::kCellH, SWP_MOVE | SWP_SIZE);
      WinSetWindowPos(b, HWND_TOP, 20 * plat::kCellW, 0, 10 * plat::kCellW, 2 * plat::kCellH,
                      SWP_MOVE | SWP_SIZE);
    });
    // The first key's handler does what the case asks, on a's thread.
    SetHook([this](HWND hwnd, ULONG msg, MPARAM, MPARAM mp2, MRESULT* result) {
      if (hwnd == a && msg == WM_CHAR && CHARMSG_CHR(mp2) == kFirst) {
        TheLog().Add(Char("a", kFirst));
        if (onFirst) onFirst();
        *result = MRFROMLONG(TRUE);
        return true;
      }
      if (msg == kMsgMoveFocus) WinSetFocus(HWND_DESKTOP, b);
      return false;
    });
  }

  // The first key and what follows it, all given while a's thread is busy (inside a job of its
  // own), so that none is handled before all have come.
  void Burst(const std::function<void()>& then) {
    ui.Run([&] {
      desk.Char(kFirst);
      then();
    });
  }

  UiThread ui;
  UiThread peer;
  HWND a = NULLHANDLE;
  HWND b = NULLHANDLE;
  HWND c = NULLHANDLE;
  std::function<void()> onFirst;
};

TEST_F(TypeAhead, EachEventGoesWhereTheOneBeforeLeftTheFocusOrTheCapture) {
  const plat::CellRect cellsOfA = plat::WindowScreenCells(a);
  auto clickOnA = [&] { desk.Click(cellsOfA.col + 1, cellsOfA.row); };
  auto second = [&] { desk.Char(kSecond); };
  struct Case {
    const char* name;
    std::function<void()> onFirst;  // what the first key's handler does
    std::function<void()> then;     // the user's next input
    Lines want;
  } cases[] = {
      {"nothing: both keys for a", nullptr, second, {Char("a", kFirst), Char("a", kSecond)}},
      {"the focus set to b",
       [&] { WinSetFocus(HWND_DESKTOP, b); },
       second,
       {Char("a", kFirst), Char("b", kSecond)}},
      // What the handler posts is taken before the next input: a close, a focus hand-over.
      {"a message posted that moves the focus to b",
       [&] { WinPostMsg(a, kMsgMoveFocus, MPVOID, MPVOID); },
       second,
       {Char("a", kFirst), Char("b", kSecond)}},
      {"the focus given to a window of another thread",
       [&] { WinSetFocus(HWND_DESKTOP, c); },
       second,
       {Char("a", kFirst), Char("c", kSecond)}},
      {"the capture set to b, then a click on a",
       [&] { WinSetCapture(HWND_DESKTOP, b); },
       clickOnA,
       {Char("a", kFirst), "b:down"}},
      // A modal box opened by the first key takes the Enter typed after it; the key after that
      // goes back to a, which has the focus again once the box is gone.
      {"a message box, answered by the next key",
       [&] { WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "report", "box", 0, MB_OK); },
       [&] {
         desk.Key(VK_ENTER);
         desk.Char(kSecond);
       },
       {Char("a", kFirst), Char("a", kSecond)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ui.Run([&] {
      WinSetCapture(HWND_DESKTOP, NULLHANDLE);
      WinSetFocus(HWND_DESKTOP, a);
    });
    ASSERT_TRUE(desk.WaitIdle());
    TheLog().Take();
    onFirst = k.onFirst;
    Burst(k.then);
    ASSERT_TRUE(desk.WaitIdle());
    EXPECT_EQ(Inputs(), k.want);
    EXPECT_TRUE(desk.MessageBoxes().empty());
  }
  onFirst = nullptr;
}

// The classic desktop's rule: a thread handling an input event holds up the next one, for every
// thread, until it asks for its next message. The key typed after the one that moved the focus to
// another thread's window waits for that; it is neither lost nor given to the old window.
TEST_F(TypeAhead, AThreadHandlingAnEventHoldsUpTheNextForEveryThread) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ui.Run([&] { WinSetFocus(HWND_DESKTOP, a); });
  ASSERT_TRUE(desk.WaitIdle());
  TheLog().Take();
  std::atomic<bool> handling{false};
  onFirst = [&] {
    WinSetFocus(HWND_DESKTOP, c);
    handling = true;
    released.wait();
  };
  desk.Char(kFirst);
  desk.Char(kSecond);
  ASSERT_TRUE(desk.WaitFor([&] { return handling.load(); }, kGuardMs));
  EXPECT_EQ(plat::WaitingInput(c), 1) << "waits in the desktop's line";
  release.set_value();
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(Inputs(), (Lines{Char("a", kFirst), Char("c", kSecond)}));
  onFirst = nullptr;
}

// A report raised by a thread outside any window procedure (a worker's, which has no message loop
// to come back to) is answered with a key; the thread then works on without asking for messages,
// and the keyboard still works for everyone else.
TEST_F(TypeAhead, AWorkersAnsweredReportDoesNotHoldUpInput) {
  ui.Run([&] { WinSetFocus(HWND_DESKTOP, a); });
  ASSERT_TRUE(desk.WaitIdle());
  TheLog().Take();
  std::promise<void> done;
  std::future<void> doneWorking = done.get_future();
  std::promise<void> answered;
  std::thread worker([&] {
    Peer p;
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "scan report", "worker", 0, MB_OK);
    answered.set_value();
    doneWorking.wait();  // works on, with no message loop
  });
  ASSERT_TRUE(desk.WaitFor([&] { return !desk.MessageBoxes().empty(); }, kGuardMs));
  // The box is listed before it takes the focus: the key is pressed once it shows, focused.
  ASSERT_TRUE(desk.WaitIdle());
  desk.Key(VK_ENTER);
  EXPECT_EQ(answered.get_future().wait_for(kGuard), std::future_status::ready);
  desk.Char(kSecond);
  EXPECT_TRUE(desk.WaitFor([&] { return TheLog().Has(Char("a", kSecond)); }, kGuardMs));
  done.set_value();
  worker.join();
}

}  // namespace
}  // namespace core_test
