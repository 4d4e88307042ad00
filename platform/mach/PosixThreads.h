#pragma once
// POSIX threads, mutexes and condition variables, and the relative timed wait
// the system's code expects of them. The wait runs on the host clock, so a
// test's driven clock ends it at once instead of sleeping.
#include <cerrno>
#include <pthread.h>
#include <time.h>

// Waits on cond at most reltime, measured on the monotonic clock, with mutex
// released meanwhile. Returns 0 when woken (signalled, or woken spuriously as
// any condition wait may be), ETIMEDOUT when the time ran out, another error
// number otherwise.
int pthread_cond_timedwait_relative_np(pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* reltime);
