// What the results program knows of a log: its runs and mode lines, and what a run record adds to them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proof_marks.h"

namespace results {

// A test as the results program knows it: by its name in the record ("lineto"). The benchmark's own tests come from
// its list (timed/timing_names.h); a log column or record test that list lacks, as from another edition, is a test of
// its own, named by its title in lower case. Logs and records are read by these names and titles, so a log of five
// or seven columns reads as well as one of six.
std::string test_name_of_column(std::string_view column);
// The log's column title of a test ("DrawLine") and its label in reports ("Draw Line"); a test the benchmark's
// list lacks is shown by its name.
std::string test_column(std::string_view name);
std::string test_label(std::string_view name);
// The position of a test in the benchmark's list; tests it lacks come after, in the order given.
std::size_t test_rank(std::string_view name);
// The benchmark's six tests in run order: a log header without column titles has these.
std::vector<std::string> standard_tests();

// A video mode as a log line gives it. Ordered as the benchmark runs them: width, then colours.
struct ModeKey {
    int width = 0;
    int height = 0;
    int colours = 0;
    auto operator<=>(const ModeKey&) const = default;
};

// "640x480x16"
std::string mode_name(ModeKey mode);

// Something worth telling about one line of an input file, printed as "file:line: message".
struct Note {
    std::size_t line = 0;
    std::string message;
};

// ---- the run record (<log>.jsonl)

// One stretch of a timed loop (records from before slices have none).
struct RecordSlice {
    double seconds = 0;
    std::int64_t batches = 0;
};

struct RecordTest {
    std::string name;  // as test_name_of_column gives it; empty where the record lacks a test of the log line
    std::optional<double> mpixels_per_second;
    std::optional<double> seconds;
    std::optional<std::int64_t> batches;
    std::optional<double> pixels_per_batch;
    std::vector<RecordSlice> slices;
    std::optional<bool> interfered;            // the thread had clearly less than its wall time (nothing: not measured)
    std::optional<double> lost;                // the share of the wall time it did not have
    ProofMark proof = ProofMark::not_checked;  // what the pixel proof found
};

struct RecordMode {
    std::size_t line = 0;  // in the record file
    ModeKey mode;
    int pass = 0;
    std::vector<RecordTest> tests;  // in record order; once matched to a line, in its run's test order
    std::string log_line;
};

struct Machine {
    std::optional<std::string> cpu;
    std::optional<std::int64_t> logical_cores;
    std::optional<std::int64_t> memory_bytes;
    std::optional<std::string> kernel;
    std::optional<std::string> governor;
    std::optional<std::string> virtual_machine;  // "none" when the system says there is none
};

struct Build {
    std::optional<std::string> compiler;
    std::optional<std::string> build_type;
    std::optional<std::string> flags;
    std::optional<std::string> vectors;
};

struct RunEnd {
    std::string status;
    std::optional<std::string> reason;
    std::optional<std::int64_t> exit_code;
    std::optional<std::int64_t> tests_checked{}, tests_unverified{};  // by the pixel proof
};

struct RecordRun {
    std::size_t line = 0;  // of its run object
    std::string id;
    std::string date_stamp;
    std::optional<std::string> start;
    std::optional<std::string> version;
    std::optional<std::string> host;   // the machine's host name
    std::optional<std::string> label;  // the user's name for the run (PIXTIMER_LABEL), as stored
    std::vector<std::string> argv;
    std::optional<double> run_seconds;
    std::optional<std::int64_t> passes;
    Machine machine;
    Build build;
    std::optional<std::string> display;  // backend
    std::optional<RunEnd> end;
    std::vector<RecordMode> modes;  // in record order
};

struct RecordFile {
    std::vector<RecordRun> runs;  // in the order of their run objects
    std::vector<Note> notes;
};

// ---- the results log

struct ModeLine {
    ModeKey mode;
    int pass = 0;                             // from 1, per mode within its run
    std::size_t line = 0;                     // in the log, from 1
    std::string_view text;                    // the line without its line end, in bytes its file keeps
    std::vector<double> rates;                // M pixels per second, one per test of its run
    const RecordMode* record_mode = nullptr;  // the matching mode object, when the record has one
};

struct RunHeader {
    std::size_t line = 0;               // of its title line
    std::string version;                // "Version 1.1", as the title gives it
    std::string date_stamp;             // "Mon Dec 21 02:12:16 2026"
    std::int64_t date_key = 0;          // yyyymmddhhmmss, to order runs of different files
    std::string edition;                // the attribution line, trimmed; empty when there is none
    std::vector<std::string> tests;     // by name, in the order of the header's column titles
    const RecordRun* record = nullptr;  // its run object and end; the mode objects are read with the lines
};

// A run as the line scan finds it, before its lines are read again: the header, and its modes with the lines of each.
struct ModeCount {
    ModeKey mode;
    int lines = 0;
};
struct RunOutline : RunHeader {
    std::vector<ModeCount> modes;  // in run order
};

struct Run : RunOutline {
    std::vector<ModeLine> lines;
};

struct LogFile {
    std::string bytes;  // the whole file, which ModeLine text refers to; empty when read in pieces
    std::vector<Run> runs;
    std::vector<Note> notes;
};

// The rate of a run's test (its index in Run::tests) at full precision when the record gives it, else the log's.
inline double rate_of(const ModeLine& line, std::size_t test) {
    if (line.record_mode != nullptr && test < line.record_mode->tests.size()) {
        if (const std::optional<double>& exact = line.record_mode->tests[test].mpixels_per_second) return *exact;
    }
    return line.rates[test];
}
// The record's facts of a run's test on this line, when it has them.
inline const RecordTest* record_test(const ModeLine& line, std::size_t test) {
    if (line.record_mode == nullptr || test >= line.record_mode->tests.size()) return nullptr;
    const RecordTest& t = line.record_mode->tests[test];
    return t.mpixels_per_second ? &t : nullptr;
}

}  // namespace results
