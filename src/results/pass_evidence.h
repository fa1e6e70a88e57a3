// What a run record says of how far a cell's rates can be trusted: the passes that were interfered, and the best
// slice of the passes' timed loops as an estimate of the rate with nothing else running.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "results.h"

namespace results {

// A slice's rate: the test's rate scaled by the slice's share of the batches over its share of the seconds;
// nothing when the record lacks the batches, the seconds or the slices.
std::optional<double> best_slice_rate(const RecordTest& test);

// One mode and test of a run, its passes split by interference.
struct CellRates {
    std::vector<double> all;           // every pass, in order
    std::vector<double> clean;         // the passes not marked interfered (all of them without a record)
    std::size_t interfered = 0;        // passes the record marks interfered
    std::optional<double> best_slice;  // over every pass's slices
};
// test: its index in the run's tests (Run::tests).
CellRates cell_rates(const Run& run, ModeKey mode, std::size_t test);

// The rates a verdict goes by: the clean passes (an interfered pass is slow, not only noisy), or all of them when
// every pass was interfered.
const std::vector<double>& verdict_rates(const CellRates& cell);

}  // namespace results
