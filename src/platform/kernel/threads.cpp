#include "kernel/threads.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "kernel/errors.h"
#include "kernel/thread_hooks.h"

namespace plat::kernel {
namespace {

// Shared by DosCreateThread and the thread it starts (whichever lets go last frees it): the
// creator waits until the thread has joined the platform's bookkeeping, so that from the
// moment DosCreateThread returns the thread counts as busy.
struct ThreadStart {
  PFNTHREAD fn = nullptr;
  PVOID arg = nullptr;
  std::mutex mutex;
  std::condition_variable cv;
  bool begun = false;  // guarded by mutex
};

// Thread ids handed out so far; 1 is the first thread's, as a program expects.
std::atomic<TID> g_nextTid{2};

void* RunThread(void* p) {
  std::shared_ptr<ThreadStart> start;
  {
    const std::unique_ptr<std::shared_ptr<ThreadStart>> handoff(
        static_cast<std::shared_ptr<ThreadStart>*>(p));
    start = std::move(*handoff);
  }
  const PFNTHREAD fn = start->fn;
  const PVOID arg = start->arg;
  RunThreadBegin();
  {
    std::lock_guard lock(start->mutex);
    start->begun = true;
    start->cv.notify_one();
  }
  start.reset();
  fn(arg);
  RunThreadEnd();
  return nullptr;
}

APIRET ThreadError(int err) {
  return err == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_MAX_THRDS_REACHED;
}

// pthread attributes that free themselves.
class ThreadAttr {
 public:
  ThreadAttr() { ok_ = pthread_attr_init(&attr_) == 0; }
  ~ThreadAttr() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  bool ok() const { return ok_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_ = false;
};

}  // namespace

size_t ThreadStackSize(ULONG cbStack) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = static_cast<size_t>(cbStack) * kCallerFrameFactor + kPlatformStackShare;
  if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
  return (size + page - 1) / page * page;
}

}  // namespace plat::kernel

using namespace plat::kernel;

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID pArg, ULONG flFlags, ULONG cbStack) {
  (void)flFlags;  // every thread starts ready (CREATE_READY)
  APIRET rc = NO_ERROR;
  if (DosFailpoint("DosCreateThread", ERROR_MAX_THRDS_REACHED, &rc)) return rc;
  if (!ptid || !pfn) return ERROR_INVALID_PARAMETER;

  ThreadAttr attr;
  if (!attr.ok()) return ERROR_NOT_ENOUGH_MEMORY;
  pthread_attr_setdetachstate(attr.get(), PTHREAD_CREATE_DETACHED);
  if (int err = pthread_attr_setstacksize(attr.get(), ThreadStackSize(cbStack)); err != 0) {
    return ThreadError(err);
  }
  auto start = std::make_shared<ThreadStart>();
  start->fn = pfn;
  start->arg = pArg;
  // The thread takes over this reference; it is freed here only if the thread never starts.
  auto handoff = std::make_unique<std::shared_ptr<ThreadStart>>(start);
  pthread_t thread{};
  if (int err = pthread_create(&thread, attr.get(), RunThread, handoff.get()); err != 0) {
    return ThreadError(err);
  }
  (void)handoff.release();
  *ptid = g_nextTid.fetch_add(1);
  std::unique_lock lock(start->mutex);
  start->cv.wait(lock, [&] { return start->begun; });
  return NO_ERROR;
}
