// The two clocks that the evidence of a timed loop reads beside the loop's own
// seconds clock: the monotonic clock in nanoseconds, and the CPU time this
// thread has had. C names, so that the test seams can stand in for them.
#pragma once

#include <cstdint>

// Nanoseconds of the monotonic clock (CLOCK_MONOTONIC), from an arbitrary start.
extern "C" int64_t monotonic_ns(void);

// Nanoseconds of CPU time this thread has had (CLOCK_THREAD_CPUTIME_ID); -1
// when the system does not tell.
extern "C" int64_t thread_cpu_ns(void);
