// An anchor block: one per thread that called WinInitialize, kept in the anchor registry
// (core/anchor.cpp) until WinTerminate or the thread's end.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "pmapi.h"

namespace plat::core {

struct AnchorBlock {
  HAB hab = NULLHANDLE;
  std::thread::id thread;
  std::atomic<ERRORID> error{0};
};

// The anchor block of the handle, from the registry; nullptr when there is none.
std::shared_ptr<AnchorBlock> FindAnchor(HAB hab);

}  // namespace plat::core
