// Names and short descriptions the commands print: modes, tests, runs, machines and builds, numbers.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inputs.h"
#include "results.h"

namespace results {

// "640x480x16" (any case of x); nothing when it is not written that way.
std::optional<ModeKey> parse_mode_name(std::string_view text);
// The modes the benchmark runs, in run order, for messages.
std::string standard_mode_names();

// A test by any name a user has seen: its name (lineto), the log's column title (DrawLine) or the report's label
// (Draw Line), in any case; beside the benchmark's own, the tests of the runs given. Nothing when none is that.
std::optional<std::string> find_test(std::string_view text, const std::vector<std::string>& tests_given = {});
std::string known_test_names();

// The tests of any of the runs, each once: the benchmark's in its order, then others as found.
std::vector<std::string> tests_of(const std::vector<RunRef>& runs);
// The index of a test in a run's tests, or nothing when the run lacks it.
std::optional<std::size_t> test_index(const RunHeader& run, std::string_view name);

// Text from an input made fit for one line: control bytes as '?', cut to at most width bytes (whole UTF-8
// characters) with "..." where it was cut.
std::string shown_text(std::string_view text, std::size_t width = 40);
// A run's names: "\"before the update\" on web-1" (the label and the host), either alone, or empty without both.
std::string run_name(const RunHeader& run);

// "AMD EPYC 7B13, 4 logical cores, 24 GiB, Linux 6.1.0 x86_64, virtual machine kvm"; empty without a record.
std::string describe_machine(const RecordRun* record);
// "GCC 12.2.0 Release -O2 -DNDEBUG, avx2 rows, headless display, 1 s per test"; empty without a record.
std::string describe_build(const RecordRun* record);

// The passes of each mode of a run: "3", or "1-3" when they differ; "0" without modes.
std::string describe_passes(const RunOutline& run);
// The modes of a run in its order.
std::vector<ModeKey> modes_of(const RunOutline& run);

// The rates of one mode and test over a run's passes, at the best precision known; none when the run lacks either.
std::vector<double> pass_rates(const Run& run, ModeKey mode, std::string_view test);

// Text padded with blanks to width: on the right (left-aligned) or on the left (right-aligned).
std::string align_left(std::string text, std::size_t width);
std::string align_right(std::string text, std::size_t width);

// Text parted after its commas into lines of at most width columns: the first line after first, the rest after next.
void print_wrapped(const std::string& first, const std::string& next, const std::string& text, std::ostream& out,
                   std::size_t width = 80);

// The letter a command gives the i-th run it was given: A, B, ... Z, then R27, R28 ...
std::string run_letter(std::size_t i);

// The modes of any of the runs, in run order, each once.
std::vector<ModeKey> modes_of(const std::vector<RunRef>& runs);

// A rate as the log writes it, three decimals.
std::string format_rate(double rate);
// Shortest text that reads back to the same double.
std::string format_exact(double value);

// Text safe to hand to cairo and XML: invalid UTF-8 bytes become U+FFFD, control bytes '?'.
std::string valid_utf8(std::string_view text);

}  // namespace results
