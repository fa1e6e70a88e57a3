// The evidence a timed loop leaves beside its rate: slices of the loop timed by
// the monotonic nanosecond clock at the loop's own clock readings, and what
// else the machine did while it ran. Nothing here changes the loop's readings,
// its stop rule or its rate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/host/interference.h"

// The run seconds are cut into this many equal stretches; each burst belongs
// to the stretch its clock reading falls in (the last takes everything later).
inline constexpr int slice_count = 16;

// The bursts of one stretch: from the end of the slice before (or the loop's
// start) to the end of its last burst.
struct Slice {
    int32_t stretch = 0;               // 0 .. slice_count - 1
    int64_t start_ns = 0, end_ns = 0;  // from the loop's start
    int64_t batches = 0;
};

struct TestSlices {
    std::array<Slice, slice_count> slices{};
    int32_t count = 0;  // stretches that hold a burst, in order; a burst longer than a stretch leaves gaps
};

struct TestEvidence {
    TestSlices slices;
    std::optional<Interference> interference;
};

// Cuts a loop into slices: started just after the loop's start reading, told
// the loop's seconds t after each of its readings. One clock reading and a
// few additions per burst; no allocation.
class SliceClock {
public:
    SliceClock(TestSlices& slices, double run_seconds);
    void mark(double t, int64_t batches);

private:
    TestSlices& slices_;
    double per_second_;  // stretches per second of the loop
    int64_t start_ns_;
};

// The snapshot before a loop and, after it, what came between.
class InterferenceWatch {
public:
    InterferenceWatch();
    Interference finish() const;

private:
    InterferenceSnapshot start_;
    int64_t start_ns_;
};
