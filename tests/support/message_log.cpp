/*
 * Works out how messages reached recording windows and keeps the record for the test to compare.
 * RecordingLoop publishes the message it is dispatching in a thread-local pointer; HowItCame,
 * called by a window procedure on the same thread, matches against it and uses it up. MessageLog
 * holds the resulting arrivals under a mutex, since windows add on one thread while the test takes
 * on another.
 */
#include "support/message_log.h"

#include <algorithm>
#include <sstream>

#include "core/control_hooks.h"

namespace test_support {
namespace {

// Of a thread that runs RecordingLoop: its queue, and the posted message the loop is
// dispatching until the window it is for takes it.
thread_local HMQ t_queue = NULLHANDLE;
thread_local const QMSG* t_posted = nullptr;

std::string Sequence(const std::vector<Arrival>& list) {
  std::ostringstream os;
  for (const Arrival& a : list) {
    os << "\n    ";
    PrintTo(a, &os);
  }
  if (list.empty()) os << "\n    (none)";
  return os.str();
}

}  // namespace

std::string MessageName(ULONG msg) {
  struct Named {
    ULONG msg;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {WM_CREATE, "WM_CREATE"},     {WM_DESTROY, "WM_DESTROY"},       {WM_SIZE, "WM_SIZE"},
      {WM_COMMAND, "WM_COMMAND"},   {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_CLOSE, "WM_CLOSE"},
      {WM_CONTROL, "WM_CONTROL"},   {WM_MENUEND, "WM_MENUEND"},       {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_PAINT, "WM_PAINT"},           {WM_USER, "WM_USER"},
  };
  for (const Named& n : kNames) {
    if (n.msg == msg) return n.name;
  }
  std::ostringstream os;
  os << "0x" << std::hex << msg;
  return os.str();
}

// Parameters print in hex (16 as 0x10), then the stream goes back to decimal for what follows.
void PrintTo(const Arrival& a, std::ostream* os) {
  *os << a.window << ":" << MessageName(a.msg) << std::hex << "(0x" << a.mp1 << ", 0x" << a.mp2
      << std::dec;
  if (!a.text.empty()) *os << ", \"" << a.text << "\"";
  *os << ")";
  if (a.came == Came::Posted) {
    *os << " posted";
  } else {
    *os << " sent by queue " << a.from;
  }
}

How HowItCame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Asked first, because another thread's message can arrive during a dispatch and equal the
  // posted one in window, number and parameters.
  if (const HMQ sender = plat::CurrentSenderQueue()) return {Came::Sent, sender};
  const QMSG* q = t_posted;
  if (q && q->hwnd == hwnd && q->msg == msg && q->mp1 == mp1 && q->mp2 == mp2) {
    t_posted = nullptr;  // what this window sends itself meanwhile is sent
    return {Came::Posted, NULLHANDLE};
  }
  // Still NULLHANDLE if the thread has called neither RecordOwnQueue nor RecordingLoop.
  return {Came::Sent, t_queue};
}

void RecordOwnQueue(HMQ hmq) { t_queue = hmq; }

void RecordingLoop(HAB hab, HMQ hmq) {
  t_queue = hmq;
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
    t_posted = &qmsg;
    WinDispatchMsg(hab, &qmsg);
    // The pointer must not outlast the dispatch, even if no window asked about it: the next
    // WinGetMsg refills qmsg.
    t_posted = nullptr;
  }
}

void MessageLog::Add(Arrival a) {
  std::lock_guard lock(mutex_);
  arrivals_.push_back(std::move(a));
}

std::vector<Arrival> MessageLog::All() {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

std::vector<Arrival> MessageLog::Take(std::initializer_list<ULONG> msgs) {
  std::lock_guard lock(mutex_);
  return TakeLocked(msgs);
}

// Messages not asked for are dropped as well: with WM_SIZE and WM_CONTROL recorded, taking
// WM_CONTROL returns one arrival and leaves none.
std::vector<Arrival> MessageLog::TakeLocked(std::initializer_list<ULONG> msgs) {
  std::vector<Arrival> out;
  for (Arrival& a : arrivals_) {
    if (msgs.size() == 0 || std::find(msgs.begin(), msgs.end(), a.msg) != msgs.end())
      out.push_back(std::move(a));
  }
  arrivals_.clear();
  return out;
}

void MessageLog::Clear() {
  std::lock_guard lock(mutex_);
  arrivals_.clear();
}

::testing::AssertionResult MessageLog::TakeAndMatch(std::initializer_list<ULONG> msgs,
                                                    const std::vector<Arrival>& want) {
  std::vector<Arrival> all, got;
  {
    // One lock covers both steps, so no arrival slips in between the two lists. The copy comes
    // first because TakeLocked empties the record, and Take cannot be used here as it would lock
    // the mutex again.
    std::lock_guard lock(mutex_);
    all = arrivals_;
    got = TakeLocked(msgs);
  }
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the messages compared:" << Sequence(got) << "\n  expected:" << Sequence(want)
         << "\n  everything recorded:" << Sequence(all);
}

}  // namespace test_support
