// The text the list, show and history commands print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "inputs.h"

namespace results {

// Every run of a file: number, date, passes, modes, and the machine and build where a record tells them.
void print_list(const ResultsFile& file, std::ostream& out);

// One run's rates: a block per mode with a row per pass, and the median of each mode's passes when it has several;
// within 80 columns, the tests in bands of six when there are more. modes and tests keep to those (empty: all).
void print_run(const RunRef& run, std::ostream& out, const std::vector<ModeKey>& modes = {},
               const std::vector<std::string>& tests = {});

// One rate over runs in date order: those of the latest run's machine and settings, or with every_run all of them,
// the others marked.
struct HistoryPoint {
    RunRef run;
    std::vector<double> passes;
    double median = 0;
    bool differs = false;  // other machine or settings than the latest run's
};
struct History {
    std::vector<HistoryPoint> points;
    std::size_t left_out = 0;  // runs with the mode of other machines or settings, not shown
};
History history_of(const std::vector<RunRef>& runs, ModeKey mode, std::string_view test, bool every_run);
void print_history(const History& history, ModeKey mode, std::string_view test, std::ostream& out);

// Seconds since 1970 of a yyyymmddhhmmss date key, as if in UTC: for a date axis.
std::int64_t seconds_of_date_key(std::int64_t key);

// One block character (U+2581 to U+2588) per value, from the least to the greatest.
std::string sparkline(const std::vector<double>& values);

}  // namespace results
