// Failpoints: any platform call can be made to fail in a test, leaving the error code the real
// failure would leave. Calls check their failpoint by name (the API function's name, e.g.
// "WinCreateWindow", "DosFindFirst", or a finer name such as "CM_INSERTRECORD").
#pragma once

#include <functional>
#include <string_view>

#include "pmapi.h"

namespace plat::failpoint {

// Arms `name`: the next `skip` calls pass, then `count` calls fail (-1: every call) with `error`.
void Arm(std::string_view name, ULONG error, int count = -1, int skip = 0);
void Disarm(std::string_view name);
void DisarmAll();

// True when the named call must fail now; *error receives the code to leave. Cheap when
// nothing is armed.
bool Hit(std::string_view name, ULONG* error);

// Steps: a call that works in several steps names the points between them, and a test can run
// code of its own at such a point (another process's work, replayed at the one moment that
// matters). SetStepHook sets the code for `name` (an empty function clears it); DisarmAll clears
// them all. Step runs what is set, outside every lock, so the hook may call the platform.
void SetStepHook(std::string_view name, std::function<void()> hook);
void Step(std::string_view name);

// How often the named failpoint has been reached since it was armed (armed or not, hits and
// passes both count).
int Reached(std::string_view name);

}  // namespace plat::failpoint
