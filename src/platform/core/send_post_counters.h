// Counts of the messages that cross threads, kept for the benchmarks: a send to a window of
// another thread and a post to any queue. Relaxed atomics: each count is exact, but no order
// between them or against other memory is promised.
#pragma once

#include <cstdint>

namespace plat::core {

void CountCrossThreadSend();
// A send to a window of another thread that its class answered on the sender's thread.
void CountSendAnsweredInPlace();
void CountPost();

uint64_t CrossThreadSendCount();
uint64_t SendsAnsweredInPlaceCount();
uint64_t PostCount();

}  // namespace plat::core
