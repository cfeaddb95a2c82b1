// Failpoints: any platform call can be made to fail in a test, leaving the error code the real
// failure would leave. Calls check their failpoint by name (the API function's name, e.g.
// "WinCreateWindow", "DosFindFirst", or a finer name such as "CM_INSERTRECORD").
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "pmapi.h"

namespace plat::failpoint {

// Arms `name`: the next `skip` calls pass, then `count` calls fail (-1: every call) with `error`.
void Arm(std::string_view name, ULONG error, int count = -1, int skip = 0);
void Disarm(std::string_view name);
void DisarmAll();

namespace detail {
// Some failpoint is armed: lets the calls with nothing armed skip the table and its lock (a load
// and a branch, inline, in a loop over records as much as anywhere). Written under the table's
// lock by Arm, Disarm and DisarmAll.
inline std::atomic<bool> anyArmed{false};
bool HitArmed(std::string_view name, ULONG* error);
}  // namespace detail

// True when the named call must fail now; *error receives the code to leave.
inline bool Hit(std::string_view name, ULONG* error) {
  return detail::anyArmed.load(std::memory_order_acquire) && detail::HitArmed(name, error);
}

// A hook run where a call reaches the named point, with what the point is about (a path, say):
// a test holds the calling thread there (a file system that does not answer) or changes things
// between two steps. One hook a name; DisarmAll clears them too. Cheap when none is set.
using Hook = std::function<void(std::string_view detail)>;
void SetHook(std::string_view name, Hook hook);
void RunHook(std::string_view name, std::string_view detail);

// How often the named failpoint has been reached since it was armed (armed or not, hits and
// passes both count).
int Reached(std::string_view name);

}  // namespace plat::failpoint
