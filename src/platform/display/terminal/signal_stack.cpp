#include "display/terminal/signal_stack.h"

#include <signal.h>

#include <cstddef>
#include <memory>

namespace plat::term {

namespace {

// Room for the restore (a few KiB of buffers) and for a sanitizer's handler that runs after it.
constexpr size_t kStackBytes = 128 * 1024;

// The calling thread's own alternate stack, installed while this lives.
class SignalStack {
 public:
  SignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    memory_ = std::make_unique<std::byte[]>(kStackBytes);
    stack_t mine{};
    mine.ss_sp = memory_.get();
    mine.ss_size = kStackBytes;
    if (sigaltstack(&mine, nullptr) != 0) memory_.reset();
  }
  ~SignalStack() {
    if (!memory_) return;
    // The stack is freed with the thread: it must not be in use, nor installed, after that.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  std::unique_ptr<std::byte[]> memory_;  // null: the thread had a stack of its own already
};

}  // namespace

void EnsureSignalStack() { thread_local const SignalStack stack; }

}  // namespace plat::term
