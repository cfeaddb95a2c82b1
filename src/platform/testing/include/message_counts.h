// What the platform has counted of its messages since the process started, for the benchmarks:
// sends to a window of another thread that went there and back (a send to one's own window is a
// call and is not counted), such sends that the window's class answered on the sender's thread
// instead, and posts (WinPostMsg and the platform's own notices).
#pragma once

#include <cstdint>

namespace plat::testing {

struct MessageCounts {
  uint64_t crossThreadSends = 0;
  uint64_t answeredInPlace = 0;
  uint64_t posts = 0;
};

MessageCounts CountedMessages();

}  // namespace plat::testing
