#include "message_counts.h"

#include "message/message_counts.h"

namespace plat::testing {

MessageCounts CountedMessages() {
  return MessageCounts{core::CrossThreadSendCount(), core::PostCount()};
}

}  // namespace plat::testing
