#pragma once
// Basic kernel types of the platform, as the system's code names them.
#include <cstdint>

typedef int kern_return_t;
typedef uint32_t mach_port_t;
typedef uint32_t natural_t;
typedef mach_port_t task_port_t;
typedef mach_port_t task_t;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_FAILURE = 5;
constexpr mach_port_t MACH_PORT_NULL = 0;

// The bootstrap port exists only to be handed to IOMasterPort.
extern mach_port_t bootstrap_port;

task_t mach_task_self();
