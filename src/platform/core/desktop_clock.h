// The desktop's clock: what waits on the user (a pause between typed keys) reads it, and a test
// moves it on instead of waiting.
#pragma once

#include <chrono>

namespace plat {

// The time as the desktop reads it for what waits on the user (a pause between typed keys): the
// steady clock, moved on by AdvanceDesktopClock, so that a test can let a second pass without
// waiting for it. QMSG.time counts on the same clock.
std::chrono::steady_clock::time_point DesktopNow();
// Moves the desktop's clock on (a test's "time passes"); ResetDesktopClock takes it back to the
// steady clock's time.
void AdvanceDesktopClock(std::chrono::steady_clock::duration by);
void ResetDesktopClock();

}  // namespace plat
