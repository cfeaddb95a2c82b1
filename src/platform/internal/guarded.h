// Process-wide state and its lock, in one idiom.
//
// `Guarded<T>` is a value with its mutex; the value is reached only while the mutex is held:
//
//   ClusterState().With([&](ClusterTable& t) { return t.texts.size(); });  // a short section
//   auto t = FailpointState().entries.Lock();  // a handle that holds it
//   (*t)[std::string(name)] = armed;           // ... until `t` goes
//
// (The failpoints keep their Guarded table beside an atomic "any armed" that lets an unarmed
// call skip the lock, hence `.entries`; a state that is one value is the Guarded itself.)
//
// The handle can also wait on a condition variable with the lock (Wait, WaitFor), which gives
// the lock up while it waits as std::condition_variable does.
//
// A value one object owns with its lock is one too (a window's surface, `SurfaceBox`).
//
// A helper that works on such a value takes it as a parameter (`Window* Find(Desktop& d, HWND)`)
// rather than reaching the accessor: only a holder of the lock can pass the value, so the
// helper needs no lock of its own and no annotation saying who holds it.
//
// The value is PLAT_GUARDED_BY its mutex (internal/thread_safety.h): built with clang, touching it
// anywhere but in With and Lock fails to compile. What a Locked handle reaches is not checked;
// the handle is what holds the lock.
//
// Every process-wide state of the platform is one such value (the display service alone keeps a
// Mutex beside its fields: it lets the lock go part-way through a call), reached through one
// accessor per concern named after it (`DesktopState()`, `FailpointState()`, ...) that builds it
// on first use with `NeverDestroyed<T>()`: its storage is never destructed, so no thread that runs
// on past the end of main (a detached thread, a thread-local's destructor) ever meets a destroyed
// state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

#include "internal/thread_safety.h"

namespace plat {

template <class T>
class Guarded {
 public:
  // The value, with the mutex held while the handle lives. Movable, not copyable.
  class Locked {
   public:
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }

    template <class Pred>
    void Wait(std::condition_variable& cv, Pred ready) {
      cv.wait(lock_, std::move(ready));
    }
    // False when the time ran out with `ready` still false.
    template <class Rep, class Period, class Pred>
    bool WaitFor(std::condition_variable& cv, std::chrono::duration<Rep, Period> limit,
                 Pred ready) {
      return cv.wait_for(lock_, limit, std::move(ready));
    }

   private:
    friend class Guarded;
    Locked(std::mutex& m, T* value) : lock_(m), value_(value) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The address is taken, not the value read: the handle's constructor takes the lock first.
  [[nodiscard]] Locked Lock() { return Locked(mutex_.native_, &value_); }

  // Runs `f(value)` with the mutex held and returns what it returns.
  template <class F>
  decltype(auto) With(F&& f) {
    const MutexLock lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  Mutex mutex_;
  T value_ PLAT_GUARDED_BY(mutex_);
};

// The process's one T, built on first use (thread-safe, as every function-local static) and
// never destroyed.
template <class T>
T& NeverDestroyed() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const value = ::new (static_cast<void*>(storage)) T();
  return *value;
}

}  // namespace plat
