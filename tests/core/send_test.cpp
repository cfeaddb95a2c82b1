// Sending and posting between threads: results, order, errors, and never hanging.
#include <future>

#include "core_fixture.h"

namespace core_test {
namespace {

using Sends = CoreTest;

TEST_F(Sends, ResultComesBackAndTheProcedureRunsOnTheWindowsThread) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  std::atomic<bool> onOwner{false};
  SetHook([&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == kMsgEcho) onOwner = std::this_thread::get_id() == ui.id();
    return false;
  });
  // Same thread: a direct call.
  EXPECT_EQ(ui.Get<ULONG>([&] { return LONGFROMMR(WinSendMsg(w, kMsgEcho, MPFROMLONG(41), 0)); }),
            42u);
  EXPECT_TRUE(onOwner.exchange(false));
  // Another thread with a queue of its own, and one without.
  EXPECT_EQ(OnPeer([&](HAB) { return LONGFROMMR(WinSendMsg(w, kMsgEcho, MPFROMLONG(6), 0)); }), 7);
  EXPECT_TRUE(onOwner.exchange(false));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, kMsgEcho, MPFROMLONG(1), 0)), 2);
  EXPECT_TRUE(onOwner.exchange(false));
}

// What the recorder notes of each message: a send of its own thread, a send of another thread
// (with the sender's queue), a post.
TEST_F(Sends, RecordersTellWhoSentAMessageAndWhetherItWasPosted) {
  UiThread a, b;
  const HWND w = b.MakeWindow("w");
  ASSERT_TRUE(desk.WaitIdle());
  TheLog().arrivals.Clear();
  b.Run([&] { WinSendMsg(w, kMsgEcho, MPFROMLONG(1), 0); });
  a.Run([&] { WinSendMsg(w, kMsgEcho, MPFROMLONG(2), 0); });
  a.Run([&] { WinPostMsg(w, kMsgEcho, MPFROMLONG(3), 0); });
  ASSERT_TRUE(desk.WaitIdle());
  const std::vector<Arrival> want = {{"w", kMsgEcho, Came::Sent, b.hmq()},
                                     {"w", kMsgEcho, Came::Sent, a.hmq()},
                                     {"w", kMsgEcho, Came::Posted, NULLHANDLE}};
  EXPECT_TRUE(TheLog().arrivals.TakeAndMatch({kMsgEcho}, want));
}

TEST_F(Sends, TwoThreadsSendingToEachOtherNeverDeadlock) {
  UiThread a, b;
  const HWND wa = a.MakeWindow("a");
  const HWND wb = b.MakeWindow("b");
  // Asked WM_USER + 2, a window asks the other thread's window in turn: each thread must serve
  // the other's send while its own waits.
  SetHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT* r) {
    if (msg != WM_USER + 2) return false;
    *r = WinSendMsg(hwnd == wa ? wb : wa, kMsgEcho, mp1, 0);
    return true;
  });
  constexpr int kRounds = 300;
  std::atomic<int> ok{0};
  auto hammer = [&](UiThread& from, HWND to) {
    return std::thread([&, to] {
      from.Run([&, to] {
        for (int i = 0; i < kRounds; ++i) {
          ok += LONGFROMMR(WinSendMsg(to, WM_USER + 2, MPFROMLONG(i), 0)) == i + 1;
        }
      });
    });
  };
  std::thread ta = hammer(a, wb);
  std::thread tb = hammer(b, wa);
  ta.join();
  tb.join();
  EXPECT_EQ(ok, 2 * kRounds);
}

// A receiver kept busy in a task until released, so that a send to it has to wait.
class BusyReceiver {
 public:
  explicit BusyReceiver(std::function<void(UiThread&)> then) : then_(std::move(then)) {
    w_ = ui_.MakeWindow("target");
    std::promise<void> busy;
    auto isBusy = busy.get_future();
    blocker_ = std::thread([this, &busy] {
      ui_.Run([&] {
        busy.set_value();
        released_.get_future().wait();
        then_(ui_);
      });
    });
    isBusy.wait();
  }
  ~BusyReceiver() {
    if (blocker_.joinable()) Release();
  }
  HWND window() const { return w_; }
  UiThread& ui() { return ui_; }
  void Release() {
    released_.set_value();
    blocker_.join();
  }

 private:
  UiThread ui_;
  HWND w_ = NULLHANDLE;
  std::function<void(UiThread&)> then_;
  std::promise<void> released_;
  std::thread blocker_;
};

TEST_F(Sends, ASendWaitingForADestroyedWindowOrAnEndedThreadReturnsZeroWithItsError) {
  struct Case {
    const char* what;
    std::function<void(UiThread&, HWND)> end;
    ERRORID want;
  } cases[] = {
      {"window destroyed", [](UiThread&, HWND w) { WinDestroyWindow(w); }, PMERR_WINDOW_DESTROYED},
      {"queue destroyed", [](UiThread& ui, HWND) { WinDestroyMsgQueue(ui.hmq()); },
       PMERR_THREAD_ENDED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND target = NULLHANDLE;
    BusyReceiver r([&](UiThread& ui) { c.end(ui, target); });
    target = r.window();
    auto sender = std::async(std::launch::async, [&] {
      return OnPeer([&](HAB hab) {
        const LONG res = LONGFROMMR(WinSendMsg(target, kMsgEcho, MPFROMLONG(1), 0));
        return std::make_pair(res, WinGetLastError(hab));
      });
    });
    // The send is queued behind the busy task before the receiver goes; it must not hang.
    ASSERT_TRUE(desk.WaitFor([&] { return plat::WaitingSends(target) == 1; }, kGuardMs));
    r.Release();
    ASSERT_EQ(sender.wait_for(kGuard), std::future_status::ready);
    const auto [value, err] = sender.get();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(err, c.want);
    EXPECT_FALSE(WinIsWindow(NULLHANDLE, target));
  }
}

// Sends that queue up behind a busy receiver, from threads with a queue and without, are served
// in the order they arrived, each answered to its own sender.
TEST_F(Sends, QueuedSendsAreServedInTheOrderTheyArrived) {
  std::vector<LONG> served;  // the receiver's alone until the senders have their answers
  SetHook([&](HWND, ULONG msg, MPARAM mp1, MPARAM, MRESULT*) {
    if (msg == kMsgEcho) served.push_back(LONGFROMMP(mp1));
    return false;
  });
  BusyReceiver r([](UiThread&) {});
  const HWND target = r.window();
  constexpr int kSenders = 6;
  std::vector<std::future<LONG>> answers;
  for (int i = 0; i < kSenders; ++i) {
    auto send = [target, i] { return LONGFROMMR(WinSendMsg(target, kMsgEcho, MPFROMLONG(i), 0)); };
    if (i % 2 == 0) {
      answers.push_back(
          std::async(std::launch::async, [send] { return OnPeer([&](HAB) { return send(); }); }));
    } else {
      answers.push_back(std::async(std::launch::async, send));
    }
    // Each one waits in the queue before the next is sent: the order of arrival is known.
    ASSERT_TRUE(desk.WaitFor([&] { return plat::WaitingSends(target) == i + 1; }, kGuardMs));
  }
  r.Release();
  for (int i = 0; i < kSenders; ++i) {
    ASSERT_EQ(answers[i].wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(answers[i].get(), i + 1);
  }
  EXPECT_EQ(served, (std::vector<LONG>{0, 1, 2, 3, 4, 5}));
}

TEST_F(Sends, AThreadThatEndsWithoutTearingDownReleasesItsSenders) {
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread owner([&] {
    const HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    made.set_value(WinCreateWindow(HWND_OBJECT, WC_FRAME, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                   0, nullptr, nullptr));
    release.get_future().wait();
    // Ends here: no WinDestroyMsgQueue, no WinTerminate.
  });
  const HWND w = made.get_future().get();
  ASSERT_NE(w, NULLHANDLE);
  auto sender = std::async(std::launch::async, [&] {
    return OnPeer([&](HAB hab) {
      WinSendMsg(w, WM_NULL, 0, 0);
      return WinGetLastError(hab);
    });
  });
  ASSERT_TRUE(desk.WaitFor([&] { return plat::WaitingSends(w) == 1; }, kGuardMs));
  release.set_value();
  owner.join();
  ASSERT_EQ(sender.wait_for(kGuard), std::future_status::ready);
  const ERRORID err = sender.get();
  EXPECT_TRUE(err == PMERR_THREAD_ENDED || err == PMERR_INVALID_HWND) << std::hex << err;
  EXPECT_FALSE(WinIsWindow(NULLHANDLE, w));
}

TEST_F(Sends, StaleHandlesAreRefusedAndNeverReachANewerWindow) {
  UiThread ui;
  const HWND old = ui.MakeWindow("old");
  ui.Run([&] { WinDestroyWindow(old); });
  const HWND fresh = ui.MakeWindow("fresh");
  ASSERT_NE(old, fresh);
  std::atomic<int> reached{0};
  SetHook([&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == kMsgEcho) ++reached;
    return false;
  });
  OnPeer([&](HAB hab) {
    EXPECT_EQ(WinSendMsg(old, kMsgEcho, MPFROMLONG(1), 0), nullptr);
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_FALSE(WinPostMsg(old, kMsgEcho, 0, 0));
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_EQ(WinGetLastError(hab), 0u) << "reading the error resets it";
  });
  EXPECT_EQ(ui.Get<LONG>([&] { return LONGFROMMR(WinSendMsg(old, kMsgEcho, 0, 0)); }), 0);
  ui.Run([] {});  // anything posted has been dispatched by now
  EXPECT_EQ(reached, 0);
}

TEST_F(Sends, PostedMessagesKeepTheirOrderAndWmQuitEndsTheLoop) {
  std::vector<ULONG> got;
  std::promise<HWND> made;
  std::thread loop([&] {
    Peer p;
    const HWND w = WinCreateWindow(HWND_OBJECT, WC_FRAME, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                   0, nullptr, nullptr);
    for (ULONG i = 0; i < 50; ++i) WinPostMsg(NULLHANDLE, WM_USER + 100 + i, 0, 0);
    made.set_value(w);
    QMSG q{};
    while (WinGetMsg(p.hab(), &q, NULLHANDLE, 0, 0)) {
      if (q.msg >= WM_USER + 100) got.push_back(q.msg - WM_USER - 100);
    }
    EXPECT_EQ(q.msg, static_cast<ULONG>(WM_QUIT));
  });
  const HWND w = made.get_future().get();
  for (ULONG i = 50; i < 300; ++i) ASSERT_TRUE(WinPostMsg(w, WM_USER + 100 + i, 0, 0));
  ASSERT_TRUE(WinPostMsg(w, WM_QUIT, 0, 0));
  loop.join();
  ASSERT_EQ(got.size(), 300u);
  for (ULONG i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i);
}

TEST_F(Sends, AnErrorWhileServingASendLandsInTheSendersAnchorBlock) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  SetHook([&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT* r) {
    if (msg != WM_USER + 3) return false;
    // A call that fails on the receiving thread, as a container refusing a record does.
    *r = MRFROMLONG(WinSetWindowPos(NULLHANDLE, NULLHANDLE, 0, 0, 1, 1, SWP_SIZE));
    return true;
  });
  ui.Run([&] { WinGetLastError(ui.hab()); });
  const ERRORID senderErr = OnPeer([&](HAB hab) {
    EXPECT_EQ(WinSendMsg(w, WM_USER + 3, 0, 0), nullptr);
    return WinGetLastError(hab);
  });
  EXPECT_EQ(senderErr, static_cast<ERRORID>(PMERR_INVALID_HWND));
  // The same failure on the window's own thread is that thread's.
  EXPECT_EQ(ui.Get<ERRORID>([&] {
    WinSendMsg(w, WM_USER + 3, 0, 0);
    return WinGetLastError(ui.hab());
  }),
            static_cast<ERRORID>(PMERR_INVALID_HWND));
}

TEST_F(Sends, WinGetMsgServesSendsFirstThenPostedThenInputThenPaint) {
  UiThread ui;
  const HWND w = ui.MakeWindow("w");
  ui.Run([&] { WinSetFocus(HWND_DESKTOP, w); });
  ASSERT_TRUE(desk.WaitIdle());
  SetHook([&](HWND, ULONG msg, MPARAM, MPARAM, MRESULT*) {
    if (msg == WM_USER + 7) TheLog().Add("sent served");
    return false;
  });
  std::thread sender;
  std::vector<std::string> taken;
  ui.Run([&] {
    // Input first, then a post, then a send from another thread: the order they arrived in is
    // not the order they are taken in.
    plat::InputEvent key;
    key.ch = U'k';
    plat::DeliverInput(key);
    WinPostMsg(w, WM_USER + 6, 0, 0);
    sender = std::thread([&] { OnPeer([&](HAB) { WinSendMsg(w, WM_USER + 7, 0, 0); }); });
    EXPECT_TRUE(desk.WaitFor([&] { return plat::WaitingSends(w) == 1; }, kGuardMs));
    WinInvalidateRect(w, nullptr, FALSE);
    QMSG q{};
    for (int i = 0; i < 3; ++i) {
      WinGetMsg(ui.hab(), &q, NULLHANDLE, 0, 0);
      taken.push_back(TheLog().Has("sent served") ? "after send: " + std::to_string(q.msg)
                                                  : std::to_string(q.msg));
    }
  });
  sender.join();
  const std::vector<std::string> want = {"after send: " + std::to_string(WM_USER + 6),
                                         "after send: " + std::to_string(WM_CHAR),
                                         "after send: " + std::to_string(WM_PAINT)};
  EXPECT_EQ(taken, want);
}

TEST_F(Sends, SendsRacingTheirWindowsDestructionEachEndOneWayOrTheOther) {
  UiThread ui;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const HWND w = ui.MakeWindow("w");
    std::atomic<int> answered{0}, refused{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
      senders.emplace_back([&] {
        OnPeer([&](HAB hab) {
          for (int n = 0; n < 50; ++n) {
            if (LONGFROMMR(WinSendMsg(w, kMsgEcho, MPFROMLONG(n), 0)) == n + 1) {
              ++answered;
              continue;
            }
            const ERRORID err = WinGetLastError(hab);
            EXPECT_TRUE(err == PMERR_WINDOW_DESTROYED || err == PMERR_INVALID_HWND) << err;
            ++refused;
          }
        });
      });
    }
    // Not an ordering: the destruction lands at a different point of the sends each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
    ui.Run([&] { WinDestroyWindow(w); });
    for (std::thread& t : senders) t.join();
    EXPECT_EQ(answered + refused, 200);
  }
}

}  // namespace
}  // namespace core_test
