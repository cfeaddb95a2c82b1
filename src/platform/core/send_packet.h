// One cross-thread send as it travels: the packet on the sender's stack, and how it is completed.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/doorbell.h"
#include "pmapi.h"

namespace plat::core {

// One cross-thread send. Lives on the sender's stack until it is finished; linked into the target
// queue's list of sent messages meanwhile (no allocation per send).
//
// Completing takes no lock: whoever completes the send (CompleteSend) writes `result` and
// `error`, publishes them by setting `state` to Answered, rings the sender's bell and last sets
// Finished. The sender reads the outcome once it sees Answered and leaves (and its stack, with the
// packet, may go) only at Finished, when the completer touches neither the packet nor the bell
// any more.
struct SendPacket {
  enum State : uint32_t { Pending, Answered, Finished };

  HWND hwnd = NULLHANDLE;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  MRESULT result = nullptr;              // written before `state` leaves Pending, read after
  ERRORID error = 0;                     // likewise
  std::atomic<uint32_t> state{Pending};  // atomic: the completer stores, the sender loads
  Doorbell* bell = nullptr;  // the sender's: its queue's bell, or its thread's without a queue
  std::atomic<ERRORID>* errorSink = nullptr;  // the sender's: errors while serving land here
  HMQ senderQueue = NULLHANDLE;               // the sender's queue (container record leases)
  // Written by the sender before it publishes the packet to the target queue (Queue::PushSent),
  // then under that queue's lock.
  SendPacket* next = nullptr;
};

// Completes a send: stores the outcome and wakes the sender. After it returns the packet may be
// gone.
void CompleteSend(SendPacket* p, MRESULT result, ERRORID error);
// Completes every packet of a list with 0 and the error.
void FailSends(SendPacket* list, ERRORID error);

}  // namespace plat::core
