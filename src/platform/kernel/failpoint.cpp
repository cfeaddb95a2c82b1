/*
 * Keeps a process-wide table of named failures that tests arm and platform calls consult. Arming
 * and disarming change the table under its lock and update an atomic flag before releasing it, so
 * the flag agrees with the table whenever the lock is free.
 */
#include "failpoint.h"

#include <atomic>
#include <map>
#include <string>

#include "internal/guarded.h"

namespace plat::failpoint {
namespace {

struct Armed {
  ULONG error = 0;
  int count = -1;
  int skip = 0;
  int reached = 0;
};

// The armed failpoints.
using Table = std::map<std::string, Armed, std::less<>>;

struct FailpointTable {
  Guarded<Table> entries;
  std::atomic<bool> any{false};  // some failpoint is armed: lets unarmed calls skip the lock
};

FailpointTable& FailpointState() { return NeverDestroyed<FailpointTable>(); }

}  // namespace

// Arming a name again replaces its entry, so its counters start over.
void Arm(std::string_view name, ULONG error, int count, int skip) {
  FailpointTable& f = FailpointState();
  auto t = f.entries.Lock();
  (*t)[std::string(name)] = Armed{error, count, skip, 0};
  f.any.store(true, std::memory_order_release);
}

void Disarm(std::string_view name) {
  FailpointTable& f = FailpointState();
  auto t = f.entries.Lock();
  if (auto it = t->find(name); it != t->end()) t->erase(it);
  f.any.store(!t->empty(), std::memory_order_release);
}

void DisarmAll() {
  FailpointTable& f = FailpointState();
  auto t = f.entries.Lock();
  t->clear();
  f.any.store(false, std::memory_order_release);
}

bool Hit(std::string_view name, ULONG* error) {
  FailpointTable& f = FailpointState();
  if (!f.any.load(std::memory_order_acquire)) return false;
  auto t = f.entries.Lock();
  auto it = t->find(name);
  if (it == t->end()) return false;
  Armed& a = it->second;
  ++a.reached;
  if (a.skip > 0) {
    --a.skip;
    return false;
  }
  // With skip 1 and count 2, the first call passes, the next two fail and later ones pass here.
  // The spent entry stays in the table, so Reached goes on counting.
  if (a.count == 0) return false;
  if (a.count > 0) --a.count;
  if (error) *error = a.error;
  return true;
}

int Reached(std::string_view name) {
  auto t = FailpointState().entries.Lock();
  auto it = t->find(name);
  return it == t->end() ? 0 : it->second.reached;
}

}  // namespace plat::failpoint
