/*
 * Drives a desktop's user-interface thread from the test thread. StartUi keeps the handles that
 * StartUiThread returns, and later calls rely on them: Ui and UiAsync send work through the job
 * window, and StopUi posts WM_QUIT through the owner. Find and CellAt instead read the screen on
 * the calling thread, after waiting for idle.
 */
#include "support/desk_fixture.h"

#include "support/desk_ui.h"
#include "support/ui_jobs.h"

namespace test_support {

void DeskFixture::StopUi() {
  // A test may stop the thread itself; the destructor's call then finds the flag set and does not
  // join again.
  if (stopped_) return;
  stopped_ = true;
  if (owner_ != NULLHANDLE) WinPostMsg(owner_, WM_QUIT, MPVOID, MPVOID);
  int status = 0;
  EXPECT_TRUE(desk.Join(&status));
}

void DeskFixture::StartUi(std::function<HWND(HAB)> make) {
  const desk_ui::UiWindows ui = desk_ui::StartUiThread(desk, std::move(make));
  jobs_ = ui.jobs;
  owner_ = ui.made;
  uiQueue_ = ui.queue;
  ASSERT_NE(owner_, NULLHANDLE) << "the owner window could not be made";
  ASSERT_TRUE(desk.WaitIdle());
}

void DeskFixture::Ui(const std::function<void()>& fn, Wait wait) {
  // Posted jobs run after queued input, but what that input set going may still be under way.
  if (wait == Wait::Settled) desk.WaitIdle();
  ASSERT_TRUE(RunJob(jobs_, fn));
  if (wait == Wait::Settled) {
    ASSERT_TRUE(desk.WaitIdle());
  }
}

void DeskFixture::UiAsync(std::function<void()>* fn) {
  ASSERT_TRUE(PostJob(jobs_, [fn] { (*fn)(); }));
}

bool DeskFixture::Find(std::u32string_view text, int* col, int* row) {
  desk.WaitIdle();
  return desk_ui::FindOnScreen(desk.Screen(), text, col, row);
}

plat::Cell DeskFixture::CellAt(int col, int row) {
  desk.WaitIdle();
  return desk_ui::CellOnScreen(desk.Screen(), col, row);
}

}  // namespace test_support
