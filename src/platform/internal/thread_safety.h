// A mutex and its lock that clang's thread-safety analysis can check.
//
// std::mutex (libstdc++) carries no annotations, so the analysis cannot tell which lock a field
// needs nor who holds it. `Mutex` is a std::mutex the analysis knows as a capability, and
// `MutexLock` holds one for its scope:
//
//   Mutex mutex;
//   int count PLAT_GUARDED_BY(mutex) = 0;
//   void Bump() PLAT_REQUIRES(mutex);  // the caller holds `mutex`
//   { MutexLock lock(mutex); ++count; }
//
// Built with clang and -Wthread-safety, reading `count` without the lock, or calling `Bump`
// without it, is a compile error in CI; the macros expand to nothing for other compilers.
//
// A MutexLock can give its mutex up and take it again (Unlock, Lock), and wait on a
// std::condition_variable with it, which gives the mutex up while it waits exactly as
// std::condition_variable::wait does. To the analysis the mutex is held across a wait: it is
// again when the wait returns.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__clang__)
#define PLAT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PLAT_THREAD_ANNOTATION(x)
#endif

#define PLAT_CAPABILITY(name) PLAT_THREAD_ANNOTATION(capability(name))
#define PLAT_SCOPED_CAPABILITY PLAT_THREAD_ANNOTATION(scoped_lockable)
#define PLAT_GUARDED_BY(m) PLAT_THREAD_ANNOTATION(guarded_by(m))
#define PLAT_PT_GUARDED_BY(m) PLAT_THREAD_ANNOTATION(pt_guarded_by(m))
#define PLAT_REQUIRES(...) PLAT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define PLAT_ACQUIRE(...) PLAT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define PLAT_RELEASE(...) PLAT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define PLAT_EXCLUDES(...) PLAT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// For the one function whose locking the analysis cannot follow; say why beside it.
#define PLAT_NO_THREAD_SAFETY_ANALYSIS PLAT_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace plat {

template <class T>
class Guarded;

class PLAT_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

 private:
  friend class MutexLock;
  template <class T>
  friend class Guarded;  // its handle holds a std::unique_lock of its own
  std::mutex native_;
};

// Holds a Mutex for its scope (from construction to destruction, less what Unlock gives up).
class PLAT_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) PLAT_ACQUIRE(m) : lock_(m.native_) {}
  ~MutexLock() PLAT_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() PLAT_RELEASE() { lock_.unlock(); }
  void Lock() PLAT_ACQUIRE() { lock_.lock(); }

  // Waits for a notification (or a spurious wake-up).
  void Wait(std::condition_variable& cv) { cv.wait(lock_); }
  // Waits until `ready()`. The predicate runs with the mutex held, but the analysis checks a
  // lambda on its own: one that reads guarded fields says PLAT_REQUIRES itself.
  template <class Pred>
  void Wait(std::condition_variable& cv, Pred ready) {
    cv.wait(lock_, std::move(ready));
  }
  // Waits for a notification, or until the time runs out.
  template <class Rep, class Period>
  std::cv_status WaitFor(std::condition_variable& cv, std::chrono::duration<Rep, Period> limit) {
    return cv.wait_for(lock_, limit);
  }
  // Waits until `ready()` or until the time runs out; false when it ran out with `ready` still
  // false. The predicate says PLAT_REQUIRES as Wait's does.
  template <class Rep, class Period, class Pred>
  bool WaitFor(std::condition_variable& cv, std::chrono::duration<Rep, Period> limit, Pred ready) {
    return cv.wait_for(lock_, limit, std::move(ready));
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace plat
