// The lock and the condition the threaded window backends share, over each system's own
// primitives: pthreads where there are, slim reader/writer locks on Windows. Statically
// initialised and never torn down: the process may end from either thread while the other holds
// a lock or waits, so no destructor may run at exit. No timed waits, no recursion. Not C++'s own
// std::condition_variable: it has a destructor, and over mingw-w64's winpthreads a wake-up took
// about thirty times as long as over a slim reader/writer lock.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

struct ThreadLock {
  SRWLOCK lock = SRWLOCK_INIT;
};
struct ThreadCondition {
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

inline void lockHold(ThreadLock &l) {
  AcquireSRWLockExclusive(&l.lock);
}
inline void lockRelease(ThreadLock &l) {
  ReleaseSRWLockExclusive(&l.lock);
}
// Called with l held: returns, held again, once woken (or spuriously; callers look again).
inline void conditionWait(ThreadCondition &c, ThreadLock &l) {
  SleepConditionVariableSRW(&c.condition, &l.lock, INFINITE, 0);
}
// Wakes the thread waiting on c, if any: only ever one thread waits on a condition here.
inline void conditionWake(ThreadCondition &c) {
  WakeConditionVariable(&c.condition);
}
#else
#include <pthread.h>

struct ThreadLock {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
};
struct ThreadCondition {
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
};

inline void lockHold(ThreadLock &l) {
  pthread_mutex_lock(&l.lock);
}
inline void lockRelease(ThreadLock &l) {
  pthread_mutex_unlock(&l.lock);
}
inline void conditionWait(ThreadCondition &c, ThreadLock &l) {
  pthread_cond_wait(&c.condition, &l.lock);
}
inline void conditionWake(ThreadCondition &c) {
  pthread_cond_signal(&c.condition);
}
#endif
