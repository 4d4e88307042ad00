#pragma once
// Scheduling policies of threads. The time-constraint policy asks for
// real-time scheduling; where the system does not allow it the thread keeps
// its ordinary scheduling and the call reports failure.
#include "mach/MachTypes.h"

typedef mach_port_t thread_act_t;
typedef natural_t thread_policy_flavor_t;
typedef natural_t mach_msg_type_number_t;
typedef int32_t integer_t;
typedef integer_t* thread_policy_t;
typedef integer_t boolean_t;

constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr thread_policy_flavor_t THREAD_TIME_CONSTRAINT_POLICY = 2;

// Times in host-time units: every period the thread needs computation, done
// within constraint of the period's start.
struct thread_time_constraint_policy {
    uint32_t period;
    uint32_t computation;
    uint32_t constraint;
    boolean_t preemptible;
};
typedef thread_time_constraint_policy thread_time_constraint_policy_data_t;

constexpr mach_msg_type_number_t THREAD_TIME_CONSTRAINT_POLICY_COUNT =
    sizeof(thread_time_constraint_policy_data_t) / sizeof(integer_t);

// The calling thread.
thread_act_t mach_thread_self();

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy_info,
                                mach_msg_type_number_t count);
