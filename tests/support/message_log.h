// A record of the messages that recording window procedures got, across threads: which window,
// which message and parameters, and how it came (sent, and by which thread's queue, or posted and
// dispatched by the thread's loop). A mismatch prints the whole sequence, the messages a test
// did not compare too, so that a failure shows what happened around the one that went wrong.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "pmapi.h"

namespace test_support {

enum class Came { Sent, Posted };

struct Arrival {
  std::string window;  // the recorder's name for the window
  ULONG msg = 0;
  Came came = Came::Sent;
  HMQ from = NULLHANDLE;  // sent: the sender's queue; posted: NULLHANDLE (a post leaves no trace)
  // The parameters as far as the recorder keeps them (0 where it does not), and what it noted
  // beside them (the notifying window's text, say).
  ULONG mp1 = 0;
  ULONG mp2 = 0;
  std::string text;
  bool operator==(const Arrival&) const = default;
};
void PrintTo(const Arrival& a, std::ostream* os);

// How the message the calling window procedure is handling came to hwnd: sent by another
// thread while this one serves it, posted (dispatched by RecordingLoop), or else sent by the
// window's own thread.
struct How {
  Came came = Came::Sent;
  HMQ from = NULLHANDLE;
};
How HowItCame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Names hmq as the calling thread's queue, the sender of what its windows send each other: call
// it once the queue exists, before the thread makes windows that record.
void RecordOwnQueue(HMQ hmq);

// The message loop of a thread whose windows record (WinGetMsg and WinDispatchMsg until
// WM_QUIT): it notes the posted message it dispatches, so that HowItCame tells a post from a
// send. hmq is the thread's queue (RecordOwnQueue).
void RecordingLoop(HAB hab, HMQ hmq);

class MessageLog {
 public:
  void Add(Arrival a);
  // Everything recorded since the last Take or Clear.
  std::vector<Arrival> All();
  // The arrivals of these messages (all of them for an empty list) since the last Take or Clear;
  // the record starts again.
  std::vector<Arrival> Take(std::initializer_list<ULONG> msgs = {});
  void Clear();
  // Take(msgs) compared with want; a mismatch lists both and every message recorded meanwhile.
  ::testing::AssertionResult TakeAndMatch(std::initializer_list<ULONG> msgs,
                                          const std::vector<Arrival>& want);

 private:
  std::vector<Arrival> TakeLocked(std::initializer_list<ULONG> msgs);  // mutex_ held

  std::mutex mutex_;  // guards arrivals_
  std::vector<Arrival> arrivals_;
};

// The name of a message for failures ("WM_CONTROL"; an unknown one in hex).
std::string MessageName(ULONG msg);

}  // namespace test_support
