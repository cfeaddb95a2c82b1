/*
 * Copies three core counters, read one after another, into a single plain value.
 */
#include "message_counts.h"

#include "message/message_counts.h"

namespace plat::testing {

MessageCounts CountedMessages() {
  return MessageCounts{core::CrossThreadSendCount(), core::SendsAnsweredInPlaceCount(),
                       core::PostCount()};
}

}  // namespace plat::testing
