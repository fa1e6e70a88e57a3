// Interfered passes and best slices from the run record.
#include "pass_evidence.h"

#include <algorithm>

namespace results {

// Estimates a cell's undisturbed speed and sorts its passes by interference. cell_rates walks a
// run's lines for one mode, splits the rates by what the record says, and keeps the highest
// best_slice_rate; verdict_rates then picks the list to judge by.
std::optional<double> best_slice_rate(const RecordTest& test) {
    if (!test.mpixels_per_second || !test.seconds || !test.batches || *test.seconds <= 0 || *test.batches <= 0) {
        return std::nullopt;
    }
    std::optional<double> best;
    for (const RecordSlice& slice : test.slices) {
        if (slice.seconds <= 0 || slice.batches <= 0) continue;
        // At 100 for 10 batches in 2 s, a slice of 3 batches in 0.5 s gives 100 * 0.3 * 4 = 120.
        const double rate = *test.mpixels_per_second *
                            (static_cast<double>(slice.batches) / static_cast<double>(*test.batches)) *
                            (*test.seconds / slice.seconds);
        if (!best || rate > *best) best = rate;
    }
    return best;
}

CellRates cell_rates(const Run& run, ModeKey mode, std::size_t test) {
    CellRates cell;
    for (const ModeLine& line : run.lines) {
        if (line.mode != mode) continue;
        const double rate = rate_of(line, test);
        cell.all.push_back(rate);
        const RecordTest* recorded = record_test(line, test);
        if (recorded != nullptr && recorded->interfered == true) {
            ++cell.interfered;
        } else {
            cell.clean.push_back(rate);
        }
        if (recorded == nullptr) continue;
        if (const std::optional<double> best = best_slice_rate(*recorded)) {
            cell.best_slice = std::max(cell.best_slice.value_or(*best), *best);
        }
    }
    return cell;
}

// Returns a reference into cell, so cell must outlive its use.
const std::vector<double>& verdict_rates(const CellRates& cell) { return cell.clean.empty() ? cell.all : cell.clean; }

}  // namespace results
