// A peer: a short-lived thread of a test that joins the window system to talk to windows of
// other threads through the API. The test thread itself never gets a queue: the desktop's idle
// wait counts every thread with a queue that is not waiting for messages as busy.
#pragma once

#include <thread>
#include <type_traits>

#include "pmapi.h"

namespace test_support {

// Gives the calling thread an anchor block and a message queue for the scope.
class Peer {
 public:
  Peer();
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  HAB hab() const { return hab_; }

 private:
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

// Runs f on a fresh peer thread and returns its result; f takes the peer's HAB or nothing.
template <class F>
auto OnPeer(F f) {
  auto call = [&f](HAB hab) {
    if constexpr (std::is_invocable_v<F&, HAB>) {
      return f(hab);
    } else {
      (void)hab;
      return f();
    }
  };
  using R = decltype(call(HAB{}));
  if constexpr (std::is_void_v<R>) {
    std::thread th([&] {
      Peer p;
      call(p.hab());
    });
    th.join();
  } else {
    R r{};
    std::thread th([&] {
      Peer p;
      r = call(p.hab());
    });
    th.join();
    return r;
  }
}

}  // namespace test_support
