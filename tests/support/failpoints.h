// Failpoints in tests: whatever a test arms is disarmed when it ends, however it ends (a failed
// assertion included).
#pragma once

#include <gtest/gtest.h>

#include "test_desktop.h"

namespace test_support {

// Disarms every failpoint when the scope ends.
struct FailpointGuard {
  FailpointGuard() = default;
  FailpointGuard(const FailpointGuard&) = delete;
  FailpointGuard& operator=(const FailpointGuard&) = delete;
  ~FailpointGuard() { plat::testing::failpoints::DisarmAll(); }
};

// The same for a whole test: a fixture whose tests arm failpoints.
class FailpointTest : public ::testing::Test {
 private:
  FailpointGuard guard_;
};

}  // namespace test_support
