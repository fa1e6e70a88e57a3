// Runs side by side: each later run's rates beside the first run's, as ratios with a verdict per mode and test, a
// geometric mean per mode and one summary line per later run.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "inputs.h"
#include "proof_marks.h"
#include "statistics.h"

namespace results {

// Two runs of the same machine and settings: with records, the same CPU, cores, memory, build, display and run
// seconds; without, the same log file, version and edition. A run with a record and one without are not alike.
bool alike(const RunRef& a, const RunRef& b);

// a ran before b: by position in one file, else by the date of the headers.
bool earlier(const RunRef& a, const RunRef& b);

// What a comparison keeps to: modes and tests (empty: all), and the least change a row must show to be printed.
struct CompareFilter {
    std::vector<ModeKey> modes;
    std::vector<std::string> tests;                 // by name
    double min_change = 0;                          // 0.05 hides rows whose ratio is within 5 % of 1
    double threshold = default_detectable_warning;  // a cell blind to a change this large is warned of
};

// One cell: a later run's ratio to the base with its verdict, and short marks that other evidence adds after them
// ("passes", "history 5", ...). format_cell is the one place a cell becomes text.
struct Cell {
    Judgement judgement;
    double median = 0;  // of the later run's passes, when it has the mode and test
    std::vector<std::string> marks;
    // The pixel proof of both runs' cells: an unverified cell is never called
    // faster and stays out of the means.
    ProofMark proof = ProofMark::not_checked;
    // How far the verdict reaches and what it left out: "[0.74-1.07]", "sees 12%", "needs P 4 or more",
    // "1 interfered left out"; after the marks when the line has room, else on a line of their own under the ratio.
    std::vector<std::string> notes;
};
// "  0.895  within noise  passes +" and its notes, the verdict coloured when colour is on.
std::string format_cell(const Cell& cell, bool colour);

struct CompareRow {
    std::string test;
    double base_median = 0;
    bool in_base = false;
    std::vector<Cell> cells;  // one per later run; no ratio when either run lacks the mode or test
};

// The geometric mean of a later run's ratios over some tests, with the interval of the ratio of the two runs' pass
// means (each pass's geometric mean over those tests) when the passes reach one, and the verdict of that interval.
struct Summary {
    std::size_t ratios = 0;
    double mean = 0;
    std::optional<Interval> interval;
    Verdict verdict = Verdict::cannot_judge;
};

struct CompareTable {
    ModeKey mode;
    std::vector<CompareRow> rows;    // in test order
    std::vector<Summary> summaries;  // per later run
};

// What differs between the base and a later run that bears on the comparison.
struct Mismatch {
    std::size_t run = 0;  // the later run
    std::string what;     // "seconds per test", "passes", "build", "vector build", "display", "machine", "record"
    std::string text;     // the line to print
};

struct Comparison {
    std::vector<RunRef> runs;  // the first is the base
    std::vector<CompareTable> tables;
    std::vector<ModeKey> not_in_base;  // modes only later runs have
    std::vector<Summary> overall;      // per later run, over every mode and test compared
    std::vector<Mismatch> mismatches;
    double min_change = 0;
    double threshold = default_detectable_warning;
};

// The history of a cell is every run of the loaded files, alike to the base and earlier than the judged run, that
// is not the judged run and has the mode: one median per run. It is read only for cells that need it (a side with
// fewer passes than the passes' verdict needs).
Comparison compare_runs(const std::vector<RunRef>& runs, const std::vector<const ResultsFile*>& files,
                        const CompareFilter& filter = {});

// What the runs differ in: seconds, passes, build, vector build, display, machine, or a side without a record.
std::vector<Mismatch> mismatches_of(const std::vector<RunRef>& runs);

// "B is 1.23x A at 640x480x16 [1.15-1.31], faster"; where is "at 640x480x16" or "over 2 modes".
std::string summary_line(const Summary& summary, std::size_t run, const std::string& where, bool colour);

// Tables of 80 columns: one block per mode, a later run's columns stacked under the first's when there are more.
void print_comparison(const Comparison& comparison, std::ostream& out, bool colour = false);

}  // namespace results
