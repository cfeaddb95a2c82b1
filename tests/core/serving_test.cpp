// What a thread's queue keeps across serving and modal loops: where errors go while a send is
// served and once it is over, and the WM_QUIT a modal loop hands on.
#include "core_fixture.h"

namespace core_test {
namespace {

using Serving = CoreTest;

constexpr ULONG kMsgAskSelf = WM_USER + 20;  // served for another thread: asks its own window
constexpr ULONG kMsgFail = WM_USER + 21;     // runs a call that fails with PMERR_INVALID_HWND

TEST_F(Serving, ErrorsReachTheSenderWhileItsSendIsServedAndOnlyThen) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  SetHook([&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT* r) {
    if (msg == kMsgAskSelf) {
      *r = WinSendMsg(hwnd, kMsgFail, 0, 0);
      return true;
    }
    if (msg == kMsgFail) {
      *r = MRFROMLONG(WinSetWindowPos(NULLHANDLE, NULLHANDLE, 0, 0, 1, 1, SWP_SIZE));
      return true;
    }
    return false;
  });
  OnPeer([&](HAB hab) {
    EXPECT_EQ(WinSendMsg(w, kMsgAskSelf, 0, 0), nullptr);
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_HWND))
        << "a direct call made while serving still reports to the sender";
    // The send is over: the same failure, now the window thread's own request, stays there.
    ui.Run([&] {
      WinGetLastError(ui.hab());
      WinSendMsg(w, kMsgFail, 0, 0);
    });
    EXPECT_EQ(WinGetLastError(hab), 0u);
    EXPECT_EQ(ui.Get<ERRORID>([&] { return WinGetLastError(ui.hab()); }),
              static_cast<ERRORID>(PMERR_INVALID_HWND));
  });
}

TEST_F(Serving, AModalLoopPutsWmQuitBackAheadOfWhatWasPostedAfterIt) {
  UiThread ui;
  ui.Run([&] {
    ASSERT_TRUE(WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0));
    ASSERT_TRUE(WinPostMsg(NULLHANDLE, WM_USER + 22, 0, 0));
    EXPECT_FALSE(plat::RunModalLoop(ui.hab(), [] { return false; }));
    // WM_PAINT lies below the range: only the posted messages are taken.
    std::vector<ULONG> order;
    QMSG q{};
    while (WinPeekMsg(ui.hab(), &q, NULLHANDLE, WM_QUIT, WM_USER + 22, PM_REMOVE)) {
      order.push_back(q.msg);
    }
    EXPECT_EQ(order, (std::vector<ULONG>{WM_QUIT, WM_USER + 22}));
  });
}

}  // namespace
}  // namespace core_test
