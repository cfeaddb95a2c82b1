/*
 * Runs an owner window on the user-interface thread that logs each WM_CONTROL and counts button-1
 * presses, while the test thread reads both results. The log and the counter are globals shared by
 * the window procedure and the fixture, so the constructor resets them before it creates the
 * window. Both readers wait for the desktop to go idle first, so that input still being handled is
 * not missed.
 */
#include "owner_desk.h"

#include <atomic>

#include "core/control_class.h"
#include "core/paint_scope.h"
#include "display/headless/headless.h"
#include "support/desk_ui.h"

namespace ownerdesk {
namespace {

constexpr const char* kOwnerName = "owner";

// What the owner saw, filled on the user-interface thread and read by the test.
test_support::MessageLog g_told;
std::atomic<int> g_clicks{0};

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CONTROL: {
      const HWND from = HWNDFROMMP(mp2);
      const test_support::How how = test_support::HowItCame(hwnd, msg, mp1, mp2);
      g_told.Add({kOwnerName, msg, how.came, how.from, ULONG(LONGFROMMP(mp1)), from,
                  plat::WindowText(from)});
      return MRFROMLONG(0);
    }
    case WM_BUTTON1DOWN:
      ++g_clicks;
      return MRFROMLONG(TRUE);
    case WM_PAINT: {
      plat::PaintScope ps(hwnd);
      if (ps.ok()) ps.surface().Fill(plat::Cell{U' ', plat::Role::Window});
      return MRFROMLONG(0);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

OwnerDesk::OwnerDesk() {
  g_told.Clear();
  g_clicks = 0;
  plat::HeadlessLog::Get().Clear();
  StartUi([](HAB hab) {
    return desk_ui::CreateOwner(hab, "OwnerDeskOwner", OwnerProc, 0, kCols, kRows);
  });
}

// Fills the fields in the order OwnerProc records them, so the two can be compared. The id goes in
// the low 16 bits and the code in the high ones: id 5 with code 2 gives 0x00020005.
Arrival OwnerDesk::Notice(USHORT id, USHORT code, HWND from, std::string text) const {
  return {kOwnerName,
          WM_CONTROL,
          test_support::Came::Sent,
          uiQueue(),
          ULONG(LONGFROMMP(MPFROM2SHORT(id, code))),
          ULONG(from),
          std::move(text)};
}

::testing::AssertionResult OwnerDesk::Notified(const std::vector<Arrival>& want) {
  desk.WaitIdle();
  return g_told.TakeAndMatch({WM_CONTROL}, want);
}

int OwnerDesk::Clicks() {
  desk.WaitIdle();
  return g_clicks;
}

std::string OwnerDesk::TextOf(HWND hwnd) {
  return UiGet<std::string>([&] { return plat::WindowText(hwnd); });
}

}  // namespace ownerdesk
