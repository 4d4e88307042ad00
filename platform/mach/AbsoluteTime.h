#pragma once
// Durations in host-time units (AbsoluteTime) and in nanoseconds.
#include <cstdint>

typedef uint64_t AbsoluteTime;
typedef uint64_t Nanoseconds;

AbsoluteTime NanosecondsToAbsolute(Nanoseconds nanoseconds);
