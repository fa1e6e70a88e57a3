// Runs side by side: each later run's rates as a ratio to the first run's, with a verdict per mode and test.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "inputs.h"
#include "statistics.h"

namespace results {

// Two runs of the same machine and settings: with records, the same CPU, cores, memory, build, display and run
// seconds; without, the same log file, version and edition. A run with a record and one without are not alike.
bool alike(const RunRef& a, const RunRef& b);

// a ran before b: by position in one file, else by the date of the headers.
bool earlier(const RunRef& a, const RunRef& b);

struct CompareRow {
    std::size_t test = 0;
    double base_median = 0;
    std::optional<double> base_best;  // the base's best slice, when its record has slices
    std::vector<std::string> notes;   // per cell: the passes interference left out ("1 interfered left out")
    std::vector<Judgement> cells;     // one per later run; cannot_judge without a ratio when the run lacks the mode
};

struct CompareTable {
    ModeKey mode;
    std::vector<CompareRow> rows;  // in test order
};

struct Comparison {
    std::vector<RunRef> runs;  // the first is the base
    std::vector<CompareTable> tables;
    std::vector<ModeKey> not_in_base;               // modes only later runs have
    double threshold = default_detectable_warning;  // a cell blind to a change this large is warned of
};

// The history of a cell is every run of the loaded files, alike to the base and earlier than the judged run, that
// is not the judged run and has the mode: one median per run.
// Passes that a record marks interfered are left out of a cell's verdict (all of them count when every pass was).
Comparison compare_runs(const std::vector<RunRef>& runs, const std::vector<const ResultsFile*>& files,
                        double threshold = default_detectable_warning);

void print_comparison(const Comparison& comparison, std::ostream& out);

}  // namespace results
