/*
 * Gives a thread its anchor block, then its queue, and releases them in reverse order.
 */
#include "support/peer.h"

namespace test_support {

Peer::Peer() {
  hab_ = WinInitialize(0);
  if (hab_ != NULLHANDLE) hmq_ = WinCreateMsgQueue(hab_, 0);
}

Peer::~Peer() {
  if (hmq_ != NULLHANDLE) WinDestroyMsgQueue(hmq_);
  if (hab_ != NULLHANDLE) WinTerminate(hab_);
}

}  // namespace test_support
