// A mutex, its scoped lock and a condition variable that clang's thread
// safety analysis understands (-Wthread-safety): state a lock guards is
// marked GUARDED_BY, functions that need it held REQUIRES. Under any other
// compiler the marks are empty and these are the standard library's own.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define LOADSPLIT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define LOADSPLIT_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) LOADSPLIT_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY LOADSPLIT_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) LOADSPLIT_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) LOADSPLIT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) LOADSPLIT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) LOADSPLIT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LOADSPLIT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS LOADSPLIT_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace loadsplit {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` from its making to its end.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() RELEASE() { mutex_.unlock(); }

 private:
  Mutex& mutex_;
};

// Waits with a mutex the waiter holds, always the same one for one
// variable: callers loop on their own condition around wait(), so that the
// analysis sees every read of guarded state under the lock.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases `mutex` until woken (or woken spuriously), then holds it again.
  void wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  void signal() { condition_.notify_one(); }
  void signalAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace loadsplit
