// The text the list, show and history commands print.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "inputs.h"

namespace results {

// Every run of a file: number, date, passes, modes, and the machine and build where a record tells them.
void print_list(const ResultsFile& file, std::ostream& out);

// One run's rates: a row per mode and pass, and the median of each mode's passes when it has several.
void print_run(const RunRef& run, std::ostream& out);

// One rate over the runs of a file that have the mode.
struct HistoryPoint {
    RunRef run;
    std::vector<double> passes;
    double median = 0;
};
std::vector<HistoryPoint> history_of(const ResultsFile& file, ModeKey mode, std::size_t test);
void print_history(const std::vector<HistoryPoint>& points, ModeKey mode, std::size_t test, std::ostream& out);

// One block character (U+2581 to U+2588) per value, from the least to the greatest.
std::string sparkline(const std::vector<double>& values);

}  // namespace results
