// The record lease table.
#include "controls/container_lease.h"

#include <mutex>
#include <unordered_map>

namespace plat::cnr {

namespace {

struct LeaseTable {
  std::mutex mutex;
  std::unordered_map<HMQ, RecordHeader*> held;  // one lease per thread, guarded by `mutex`
};

LeaseTable& Table() {
  static LeaseTable table;
  return table;
}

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
  LeaseTable& t = Table();
  RecordHeader* old;
  {
    std::lock_guard lock(t.mutex);
    old = Take(t, sender);
    if (h) {
      Retain(h);
      t.held[sender] = h;
    }
  }
  if (old) Release(old, false);
}

void EndLease(HMQ sender, RecordHeader* h) {
  if (!sender) return;
  LeaseTable& t = Table();
  RecordHeader* old = nullptr;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.held.find(sender);
    if (it != t.held.end() && it->second == h) old = Take(t, sender);
  }
  if (old) Release(old, false);
}

size_t LeaseCount() {
  LeaseTable& t = Table();
  std::lock_guard lock(t.mutex);
  return t.held.size();
}

}  // namespace plat::cnr

namespace plat {

void ReleaseRecordLeases(HMQ hmq) {
  cnr::LeaseTable& t = cnr::Table();
  cnr::RecordHeader* old;
  {
    std::lock_guard lock(t.mutex);
    old = cnr::Take(t, hmq);
  }
  if (old) cnr::Release(old, false);
}

}  // namespace plat
