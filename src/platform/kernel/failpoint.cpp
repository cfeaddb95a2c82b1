/*
 * Keeps two process-wide tables keyed by name, one of calls that must fail and one of hooks to
 * run, each under its own lock. An atomic flag beside each table lets a call skip the lock while
 * that table is empty. The flags are written with the table's lock held, so they cannot end up
 * disagreeing with its contents.
 */
#include "failpoint.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "internal/guarded.h"

namespace plat::failpoint {
namespace {

// A negative count never runs out; skip is used up before count is touched.
struct Armed {
  ULONG error = 0;
  int count = -1;
  int skip = 0;
  int reached = 0;
};

// The armed failpoints.
using Table = std::map<std::string, Armed, std::less<>>;

// The hooks set: shared, so that one runs outside the lock while the test may replace it.
using Hooks = std::map<std::string, std::shared_ptr<const Hook>, std::less<>>;

struct FailpointTable {
  Guarded<Table> entries;  // detail::anyArmed says whether it holds any
  Guarded<Hooks> hooks;
  std::atomic<bool> anyHook{false};  // some hook is set: lets the points skip the lock
};

FailpointTable& FailpointState() { return NeverDestroyed<FailpointTable>(); }

}  // namespace

// Arming a name again replaces its whole entry, so the reached count restarts at 0.
void Arm(std::string_view name, ULONG error, int count, int skip) {
  FailpointTable& f = FailpointState();
  auto t = f.entries.Lock();
  (*t)[std::string(name)] = Armed{error, count, skip, 0};
  detail::anyArmed.store(true, std::memory_order_release);
}

void Disarm(std::string_view name) {
  FailpointTable& f = FailpointState();
  auto t = f.entries.Lock();
  if (auto it = t->find(name); it != t->end()) t->erase(it);
  // Other names may still be armed, so the flag follows the table rather than simply being
  // cleared.
  detail::anyArmed.store(!t->empty(), std::memory_order_release);
}

void DisarmAll() {
  FailpointTable& f = FailpointState();
  {
    auto t = f.entries.Lock();
    t->clear();
    detail::anyArmed.store(false, std::memory_order_release);
  }
  auto h = f.hooks.Lock();
  h->clear();
  f.anyHook.store(false, std::memory_order_release);
}

void SetHook(std::string_view name, Hook hook) {
  FailpointTable& f = FailpointState();
  auto h = f.hooks.Lock();
  if (hook) {
    (*h)[std::string(name)] = std::make_shared<const Hook>(std::move(hook));
  } else if (auto it = h->find(name); it != h->end()) {
    h->erase(it);
  }
  f.anyHook.store(!h->empty(), std::memory_order_release);
}

void RunHook(std::string_view name, std::string_view detail) {
  FailpointTable& f = FailpointState();
  if (!f.anyHook.load(std::memory_order_acquire)) return;
  // The shared pointer keeps the hook alive if it is replaced while running. Since the lock is
  // released before the call, a hook may block or call SetHook itself.
  std::shared_ptr<const Hook> hook;
  {
    auto h = f.hooks.Lock();
    if (auto it = h->find(name); it != h->end()) hook = it->second;
  }
  if (hook) (*hook)(detail);
}

// With skip 1 and count 2, the first call passes, the second and third fail and later ones pass.
// The spent entry stays in the table, so its calls are still counted.
bool detail::HitArmed(std::string_view name, ULONG* error) {
  auto t = FailpointState().entries.Lock();
  auto it = t->find(name);
  if (it == t->end()) return false;
  Armed& a = it->second;
  ++a.reached;
  if (a.skip > 0) {
    --a.skip;
    return false;
  }
  if (a.count == 0) return false;
  if (a.count > 0) --a.count;
  if (error) *error = a.error;
  return true;
}

// Disarm erases the count with the entry, so read it before disarming.
int Reached(std::string_view name) {
  auto t = FailpointState().entries.Lock();
  auto it = t->find(name);
  return it == t->end() ? 0 : it->second.reached;
}

}  // namespace plat::failpoint
