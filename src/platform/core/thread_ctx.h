// What the core keeps per thread (ThreadCtx), and the scope that sets whose send it serves.
#pragma once

#include <atomic>
#include <memory>

#include "core/anchor_block.h"
#include "core/doorbell.h"
#include "pmapi.h"

namespace plat::core {

class Queue;

// What the core keeps per thread.
struct ThreadCtx {
  std::shared_ptr<AnchorBlock> ab;
  std::shared_ptr<Queue> queue;
  std::atomic<ERRORID> looseError{0};  // errors of a thread without an anchor block
  // The serving state: changed only through a ServingScope, which restores it.
  std::atomic<ERRORID>* sink = nullptr;  // where SetLastError writes now
  HMQ servingFor = NULLHANDLE;           // the sender whose message the procedure serves now
  Doorbell bell;                         // where a send from a thread without a queue waits
  bool begun = false;                    // inside ThreadBegin/ThreadEnd
  bool countedBusy = false;              // counted by AllIdle as a busy thread without a queue
  int procDepth = 0;  // window procedures running on this thread (ProcScope), nested ones too
  ~ThreadCtx();
  std::atomic<ERRORID>* OwnSink() { return ab ? &ab->error : &looseError; }
};
ThreadCtx& Ctx();

// Sets this thread's serving state (where errors go, whose send it serves) for the scope's life
// and puts back the one before on every way out, so nested serving unwinds in order.
class ServingScope {
 public:
  ServingScope(ThreadCtx& ctx, std::atomic<ERRORID>* sink, HMQ sender)
      : ctx_(ctx), savedSink_(ctx.sink), savedSender_(ctx.servingFor) {
    ctx_.sink = sink;
    ctx_.servingFor = sender;
  }
  ~ServingScope() {
    ctx_.sink = savedSink_;
    ctx_.servingFor = savedSender_;
  }
  ServingScope(const ServingScope&) = delete;
  ServingScope& operator=(const ServingScope&) = delete;

 private:
  ThreadCtx& ctx_;
  std::atomic<ERRORID>* const savedSink_;
  const HMQ savedSender_;
};

// Counts a window procedure running on this thread for its scope (ThreadCtx::procDepth).
class ProcScope {
 public:
  explicit ProcScope(ThreadCtx& ctx) : ctx_(ctx) { ++ctx_.procDepth; }
  ~ProcScope() { --ctx_.procDepth; }
  ProcScope(const ProcScope&) = delete;
  ProcScope& operator=(const ProcScope&) = delete;

 private:
  ThreadCtx& ctx_;
};

}  // namespace plat::core
