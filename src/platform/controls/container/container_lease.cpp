// The record lease table.
#include "controls/container/container_lease.h"

#include <unordered_map>

#include "internal/guarded.h"

namespace plat::cnr {

namespace {

struct LeaseTable {
  std::unordered_map<HMQ, RecordHeader*> held;  // one lease per thread
};

Guarded<LeaseTable>& LeaseState() { return NeverDestroyed<Guarded<LeaseTable>>(); }

// Takes the lease of `hmq` out of the table; the caller releases it outside the lock.
RecordHeader* Take(LeaseTable& t, HMQ hmq) {
  auto it = t.held.find(hmq);
  if (it == t.held.end()) return nullptr;
  RecordHeader* h = it->second;
  t.held.erase(it);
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

size_t LeaseCount() { return LeaseState().Lock()->held.size(); }

}  // namespace plat::cnr

namespace plat {

void ReleaseRecordLeases(HMQ hmq) {
  cnr::RecordHeader* old =
      cnr::LeaseState().With([&](cnr::LeaseTable& t) { return cnr::Take(t, hmq); });
  if (old) cnr::Release(old, false);
}

}  // namespace plat
