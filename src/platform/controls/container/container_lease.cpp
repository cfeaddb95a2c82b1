// The record lease table.
#include "controls/container/container_lease.h"

#include <atomic>
#include <unordered_map>

#include "internal/guarded.h"

namespace plat::cnr {

namespace {

struct LeaseTable {
  std::unordered_map<HMQ, RecordHeader*> held;  // one lease per thread
};

Guarded<LeaseTable>& LeaseState() { return NeverDestroyed<Guarded<LeaseTable>>(); }

// How many leases the table holds, written under its lock and read without it: a look for the
// lease of a sender finds none at once while nobody holds any (a scan queries nothing). A lease
// of the sender being served was taken before the sender asked (its earlier send's reply
// orders the count's change before this send), so a zero read here is never stale for it.
std::atomic<size_t>& LeasesHeld() { return NeverDestroyed<std::atomic<size_t>>(); }

void Count(const LeaseTable& t) { LeasesHeld().store(t.held.size(), std::memory_order_relaxed); }

// Takes the lease of `hmq` out of the table; the caller releases it outside the lock.
RecordHeader* Take(LeaseTable& t, HMQ hmq) {
  auto it = t.held.find(hmq);
  if (it == t.held.end()) return nullptr;
  RecordHeader* h = it->second;
  t.held.erase(it);
  Count(t);
  return h;
}

}  // namespace

void LeaseToSender(RecordHeader* h) { LeaseTo(CurrentSenderQueue(), h); }

void LeaseTo(HMQ sender, RecordHeader* h) {
  if (!sender) return;
  RecordHeader* old = LeaseState().With([&](LeaseTable& t) {
    RecordHeader* taken = Take(t, sender);
    if (h) {
      Retain(h);
      t.held[sender] = h;
      Count(t);
    }
    return taken;
  });
  if (old) Release(old, false);
}

void EndLease(HMQ sender, RecordHeader* h) {
  if (!sender) return;
  RecordHeader* old = LeaseState().With([&](LeaseTable& t) -> RecordHeader* {
    auto it = t.held.find(sender);
    return it != t.held.end() && it->second == h ? Take(t, sender) : nullptr;
  });
  if (old) Release(old, false);
}

RecordHeader* LeaseOf(HMQ sender) {
  if (!sender || LeasesHeld().load(std::memory_order_relaxed) == 0) return nullptr;
  return LeaseState().With([&](LeaseTable& t) -> RecordHeader* {
    auto it = t.held.find(sender);
    return it != t.held.end() ? it->second : nullptr;
  });
}

size_t LeaseCount() { return LeaseState().Lock()->held.size(); }

}  // namespace plat::cnr

namespace plat {

void ReleaseRecordLeases(HMQ hmq) {
  cnr::RecordHeader* old =
      cnr::LeaseState().With([&](cnr::LeaseTable& t) { return cnr::Take(t, hmq); });
  if (old) cnr::Release(old, false);
}

}  // namespace plat
