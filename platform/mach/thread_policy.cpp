/*
 * Turns a time-constraint request into SCHED_FIFO scheduling at one fixed priority, naming threads
 * by their kernel thread id.
 */
#include "mach/thread_policy.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Below the priorities sound servers give their own real-time threads.
constexpr int kTimeConstraintPriority = 5;
}

// The kernel's thread id, not a pthread_t: sched_setscheduler takes such an id and changes just
// that thread.
thread_act_t mach_thread_self() { return thread_act_t(syscall(SYS_gettid)); }

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy_info,
                                mach_msg_type_number_t count)
{
    if (flavor != THREAD_TIME_CONSTRAINT_POLICY || !policy_info || count < THREAD_TIME_CONSTRAINT_POLICY_COUNT)
        return KERN_INVALID_ARGUMENT;
    sched_param param{};
    param.sched_priority = kTimeConstraintPriority;
    if (sched_setscheduler(pid_t(thread), SCHED_FIFO, &param) != 0)
        return KERN_FAILURE;
    return KERN_SUCCESS;
}
