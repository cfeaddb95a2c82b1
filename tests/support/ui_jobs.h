// Running code on a thread of the window system from the test thread: the thread keeps a job
// window (an object window of a class of its own) and its message loop runs what is posted to
// it. Jobs go through the thread's queue, so they run in order with the thread's other posted
// messages (input the test gave before is handled first).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "pmapi.h"

namespace test_support {

// On the thread that is to run jobs (it has its queue): makes its job window.
HWND MakeJobWindow(HAB hab);

// Posts fn to the job window and returns at once. The job is freed where it runs, so a test that
// stops waiting leaves nothing dangling behind.
bool PostJob(HWND jobs, std::function<void()> fn);
// The same, and waits (up to a hang guard of 20 s) for fn to have run.
::testing::AssertionResult RunJob(HWND jobs, std::function<void()> fn);

}  // namespace test_support
