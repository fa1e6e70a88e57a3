// Slices of a timed loop and the interference around it.
#include "timed/evidence.h"

#include <algorithm>

#include "platform/host/thread_clock.h"

// Groups a loop's bursts into stretches of the run time, and separately brackets the loop with
// interference snapshots. Each mark extends the current slice or opens the next one where the last
// ended, so slices leave no time uncounted between them.
SliceClock::SliceClock(TestSlices& slices, double run_seconds)
    : slices_(slices), per_second_(run_seconds > 0 ? slice_count / run_seconds : 0), start_ns_(monotonic_ns()) {
    slices_ = TestSlices{};
}

void SliceClock::mark(double t, int64_t batches) {
    const int64_t now = monotonic_ns() - start_ns_;
    // With 8 run seconds there are 2 stretches per second: t = 3.2 falls in stretch 6, and t = 8.1
    // is clamped to 15.
    const auto stretch = static_cast<int32_t>(std::clamp(t * per_second_, 0.0, slice_count - 1.0));
    if (slices_.count == 0 || slices_.slices[static_cast<size_t>(slices_.count - 1)].stretch != stretch) {
        const int64_t start = slices_.count == 0 ? 0 : slices_.slices[static_cast<size_t>(slices_.count - 1)].end_ns;
        if (slices_.count == slice_count) return;  // a clock that went back; never past the array
        slices_.slices[static_cast<size_t>(slices_.count++)] = Slice{stretch, start, start, 0};
    }
    Slice& slice = slices_.slices[static_cast<size_t>(slices_.count - 1)];
    slice.end_ns = now;
    slice.batches += batches;
}

InterferenceWatch::InterferenceWatch() : start_(take_interference_snapshot()), start_ns_(monotonic_ns()) {}

Interference InterferenceWatch::finish() const {
    // Reads the clock before the snapshot, mirroring the constructor, so neither snapshot's cost
    // enters the elapsed time.
    const int64_t end_ns = monotonic_ns();
    const InterferenceSnapshot end = take_interference_snapshot();
    return interference_between(start_, end, static_cast<double>(end_ns - start_ns_) * 1e-9);
}
