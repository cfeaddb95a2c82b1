// Input while the window's thread is busy: what waits in the desktop's input line is bounded,
// whatever floods in (keys, mouse moves, pastes), and what is kept comes in order once the thread
// is back.
#include <future>

#include "core_fixture.h"
#include "display/driver.h"

namespace core_test {
namespace {

using plat::InputEvent;

// Holds the thread inside a task until released, so that its queue only fills.
class Busy {
 public:
  explicit Busy(UiThread& ui)
      : thread_([this, &ui] {
          ui.Run([this] {
            entered_.set_value();
            released_.get_future().wait();
          });
        }) {
    entered_.get_future().wait();
  }
  ~Busy() { Release(); }
  void Release() {
    if (!thread_.joinable()) return;
    released_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> entered_;
  std::promise<void> released_;
  std::thread thread_;
};

InputEvent MouseMove(int col, int row) {
  return plat::MouseEvent(InputEvent::MouseKind::Move, col, row);
}

using InputFlood = CoreTest;

TEST_F(InputFlood, ABusyThreadsQueueHoldsABoundedAmountOfInput) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w", HWND_DESKTOP, WS_VISIBLE);
  ui.Run([&] {
    WinSetWindowPos(w, HWND_TOP, 0, 0, 10 * plat::kCellW, 2 * plat::kCellH, SWP_MOVE | SWP_SIZE);
    WinSetFocus(HWND_DESKTOP, w);
  });
  ASSERT_TRUE(desk.WaitIdle());
  const plat::CellRect r = plat::WindowScreenCells(w);
  ASSERT_EQ(plat::WindowFromScreenCell(r.col, r.row), w);
  TheLog().Take();

  Busy busy(ui);
  // The pointer wanders over the window: the first move is out to the window's queue, and only
  // where the pointer is now waits behind it.
  for (int i = 0; i < 10000; ++i) plat::DeliverInput(MouseMove(r.col + i % 10, r.row));
  EXPECT_EQ(plat::WaitingInput(w), 2);
  // Pastes right behind each other wait as one, of kMaxPasteChars characters at most (whose
  // window it is, and so whether it is taken, is known only at its turn).
  InputEvent paste;
  paste.kind = InputEvent::Kind::Paste;
  paste.text = std::string(1 << 20, 'p');
  for (int i = 0; i < 100; ++i) plat::DeliverInput(paste);
  EXPECT_EQ(plat::WaitingInput(w), 3);
  // A storm of keys stops at the bound of the line, behind the move that is out.
  for (int i = 0; i < 100000; ++i) desk.Char(static_cast<char32_t>(U'a' + i % 26));
  EXPECT_EQ(plat::WaitingInput(w), static_cast<int>(plat::kMaxQueuedInput) + 1);
  busy.Release();
  ASSERT_TRUE(desk.WaitIdle());
  const std::vector<std::string> got = TheLog().Take();
  ASSERT_EQ(got.size(), plat::kMaxQueuedInput - 2) << "behind the move and the paste, the keys";
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], "w:char:" + std::to_string(U'a' + i % 26)) << i;
  // Room again: a key now is a key.
  desk.Char(U'z');
  ASSERT_TRUE(desk.WaitIdle());
  EXPECT_EQ(TheLog().Take(), std::vector<std::string>{"w:char:122"});
}

}  // namespace
}  // namespace core_test
