// plan: the passes a run's settings need for a verdict to see a change of a given size, at the spread of the
// run's own passes.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "inputs.h"

namespace results {

// "2%", "2 %" or "2": a percentage above 0 and below 100, as a share (0.02); nothing otherwise.
std::optional<double> parse_precision(std::string_view text);

struct PlanCell {
    ModeKey mode;
    std::size_t test = 0;          // its index in the run's tests
    std::size_t passes = 0;        // clean passes seen
    std::size_t interfered = 0;    // passes left out
    std::optional<double> spread;  // log spread of the clean passes; nothing below two
    std::size_t needed = 0;        // passes on each side; 0 when the spread is unknown
};

struct Plan {
    double precision = 0;
    std::vector<PlanCell> cells;  // by mode, then test
    std::size_t needed = 0;       // the most any cell needs; 0 when no cell has a spread
    const PlanCell* widest = nullptr;
};

Plan plan_run(const Run& run, double precision);

void print_plan(const RunRef& run, const Plan& plan, std::ostream& out);

}  // namespace results
