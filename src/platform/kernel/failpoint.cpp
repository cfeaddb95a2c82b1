#include "failpoint.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace plat::failpoint {
namespace {

struct Armed {
  ULONG error = 0;
  int count = -1;
  int skip = 0;
  int reached = 0;
};

// The table of armed failpoints. Guarded by Table::mutex; `any` lets unarmed calls skip the lock.
struct Table {
  std::mutex mutex;
  std::map<std::string, Armed, std::less<>> entries;
  std::atomic<bool> any{false};
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

void Arm(std::string_view name, ULONG error, int count, int skip) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.entries[std::string(name)] = Armed{error, count, skip, 0};
  t.any.store(true, std::memory_order_release);
}

void Disarm(std::string_view name) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (auto it = t.entries.find(name); it != t.entries.end()) t.entries.erase(it);
  t.any.store(!t.entries.empty(), std::memory_order_release);
}

void DisarmAll() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.entries.clear();
  t.any.store(false, std::memory_order_release);
}

bool Hit(std::string_view name, ULONG* error) {
  Table& t = TheTable();
  if (!t.any.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(name);
  if (it == t.entries.end()) return false;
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

int Reached(std::string_view name) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(name);
  return it == t.entries.end() ? 0 : it->second.reached;
}

}  // namespace plat::failpoint
