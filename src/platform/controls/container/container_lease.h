// The record lease: a record that CM_QUERYRECORD hands to another thread stays valid for that
// thread until the thread inserts it somewhere, asks its next query, or destroys its queue, even
// when every container holding it is destroyed meanwhile. A population thread that reads a
// record from one window and inserts it into another thus never touches freed memory.
//
// Ownership: the lease table is process-wide, guarded by its one mutex (leases are taken on the
// user-interface thread and may be given back on the leasing thread when its queue goes).
#pragma once

#include "controls/container/container_record.h"
#include "core/control_hooks.h"
#include "pmapi.h"

namespace plat {

// Gives back every lease held for the thread of `hmq`. The container registers it with the core
// (OnQueueEnd) with its class, so it runs on the thread whose queue goes, before the queue is
// gone.
void ReleaseRecordLeases(HMQ hmq);

}  // namespace plat

namespace plat::cnr {

// The answer to the current message's sender: the sender's previous lease is given back and,
// when `h` is given, `h` is leased to it instead. Nothing when the message came from the own
// thread.
void LeaseToSender(RecordHeader* h);
// The same for a given leasing thread's queue (LeaseToSender passes the current sender's).
void LeaseTo(HMQ sender, RecordHeader* h);
// The thread of `sender` inserted `h`: its lease on `h`, if it holds one, is given back.
void EndLease(HMQ sender, RecordHeader* h);
// The record leased to the thread of `sender`, nullptr for none. Only that thread's own sends
// change its lease (and its queue's end, which cannot come while it waits for a reply), so
// while one of them is served the answer stays true: an insertion asks once, not per record.
RecordHeader* LeaseOf(HMQ sender);
// How many leases are held (for tests).
size_t LeaseCount();

}  // namespace plat::cnr
