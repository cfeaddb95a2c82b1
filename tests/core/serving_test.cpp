// What a thread's queue keeps across serving and modal loops: where errors go while a send is
// served and once it is over, and the WM_QUIT a modal loop hands on.
#include <memory>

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

// A send served for another thread: what the window's procedure finds when it asks for its
// control state and style is what the window holds at that moment, whatever the procedure
// changed before asking or between two looks (the serving look at the window is reused only for
// a first look that nothing came before).
TEST_F(Serving, TheProceduresLookAtItsWindowFindsWhatItHoldsNow) {
  struct State : plat::ControlData {};
  constexpr ULONG kBit = 0x100;  // a class style bit the recorder leaves alone
  enum Before { Nothing, NewState, NewStyle, LookedOnce };
  const struct {
    const char* name;
    Before before;
    bool wantNew;  // the look finds the state set by the procedure
    bool wantBit;  // ... the style bit set by it
  } cases[] = {
      {"a first look", Nothing, false, false},
      {"state changed first", NewState, true, false},
      {"style changed first", NewStyle, false, true},
      {"a second look after a change", LookedOnce, true, false},
  };
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  constexpr ULONG kMsgLook = WM_USER + 22;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State* old = nullptr;
    ui.Run([&] {
      auto first = std::make_unique<State>();
      old = first.get();
      plat::SetControlData(w, std::move(first));
      WinSetWindowBits(w, QWL_STYLE, 0, kBit);
    });
    plat::ControlData* seen = nullptr;
    plat::ControlData* made = nullptr;
    ULONG style = 0;
    SetHook([&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT* r) {
      if (msg != kMsgLook) return false;
      ULONG ignored = 0;
      if (c.before == LookedOnce) plat::GetControlData(hwnd, &ignored);
      if (c.before == NewState || c.before == LookedOnce) {
        auto next = std::make_unique<State>();
        made = next.get();
        plat::SetControlData(hwnd, std::move(next));
      }
      if (c.before == NewStyle) WinSetWindowBits(hwnd, QWL_STYLE, kBit, kBit);
      seen = plat::GetControlData(hwnd, &style);
      *r = MRFROMLONG(TRUE);
      return true;
    });
    OnPeer([&](HAB) { EXPECT_NE(WinSendMsg(w, kMsgLook, 0, 0), nullptr); });
    SetHook(nullptr);
    EXPECT_EQ(seen, c.wantNew ? made : old);
    EXPECT_EQ((style & kBit) != 0, c.wantBit);
  }
}

}  // namespace
}  // namespace core_test
