// The calling thread's context (ThreadCtx): built on the thread's first platform call, torn down
// with the thread (its destructor, with the anchor blocks in anchor.cpp).
#include "core/core.h"

namespace plat::core {

ThreadCtx& Ctx() {
  thread_local ThreadCtx ctx;
  return ctx;
}

}  // namespace plat::core
