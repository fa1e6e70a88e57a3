// What the results program knows of a log: its runs and mode lines, and what a run record adds to them.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

inline constexpr std::size_t test_count = 6;

// The six timed tests in log column order: the name the record uses and the log's column title.
struct TestName {
    std::string_view name;
    std::string_view column;
};
inline constexpr std::array<TestName, test_count> test_names = {{
    {"putimage", "Putimage"},
    {"ellipse", "Ellipse"},
    {"rectfill", "Rectfill"},
    {"setpixel", "SetPixel"},
    {"lineto", "DrawLine"},
    {"getput", "Get/Put"},
}};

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
    double mpixels_per_second = 0;
    std::optional<double> seconds;
    std::optional<std::int64_t> batches;
    std::optional<double> pixels_per_batch;
    std::vector<RecordSlice> slices;
    std::optional<bool> interfered;  // the thread had clearly less than its wall time (nothing: not measured)
    std::optional<double> lost;      // the share of the wall time it did not have
};

struct RecordMode {
    std::size_t line = 0;  // in the record file
    ModeKey mode;
    int pass = 0;
    std::array<RecordTest, test_count> tests{};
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
};

struct RecordRun {
    std::size_t line = 0;  // of its run object
    std::string id;
    std::string date_stamp;
    std::optional<std::string> start;
    std::optional<std::string> version;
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
    int pass = 0;                // from 1, per mode within its run
    std::size_t line = 0;        // in the log, from 1
    std::size_t text_begin = 0;  // the line's bytes in LogFile::bytes, without its line end
    std::size_t text_size = 0;
    std::array<double, test_count> rates{};   // M pixels per second
    const RecordMode* record_mode = nullptr;  // the matching mode object, when the record has one
};

struct Run {
    std::size_t line = 0;       // of its title line
    std::string version;        // "Version 1.1", as the title gives it
    std::string date_stamp;     // "Mon Dec 21 02:12:16 2026"
    std::int64_t date_key = 0;  // yyyymmddhhmmss, to order runs of different files
    std::string edition;        // the attribution line, trimmed; empty when there is none
    std::vector<ModeLine> lines;
    const RecordRun* record = nullptr;
};

struct LogFile {
    std::string bytes;  // the whole file, which ModeLine text refers to
    std::vector<Run> runs;
    std::vector<Note> notes;
};

// A mode line's text, without its line end.
inline std::string_view line_text(const LogFile& log, const ModeLine& line) {
    return std::string_view(log.bytes).substr(line.text_begin, line.text_size);
}

// The rate of one test at full precision when the record gives it, else the log's.
inline double rate_of(const ModeLine& line, std::size_t test) {
    return line.record_mode != nullptr ? line.record_mode->tests[test].mpixels_per_second : line.rates[test];
}

}  // namespace results
