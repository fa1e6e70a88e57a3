// The monotonic and thread CPU clocks, kept in a file of their own so that
// every caller reaches them through the linker (the test seams wrap them).
#include "platform/host/thread_clock.h"

#include <time.h>

namespace {

int64_t read_clock(clockid_t id) {
    timespec now{};
    if (clock_gettime(id, &now) != 0) return -1;
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

extern "C" int64_t monotonic_ns(void) { return read_clock(CLOCK_MONOTONIC); }

extern "C" int64_t thread_cpu_ns(void) { return read_clock(CLOCK_THREAD_CPUTIME_ID); }
