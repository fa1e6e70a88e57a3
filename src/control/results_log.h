// The results log: a text file with CR LF line ends that every run appends to.
// Each header block and each result line reaches the file whole or not at
// all.
#pragma once

#include <string>

#include "control/mode_report.h"
#include "platform/draw/screen_mode.h"
#include "timed/timed_tests.h"

// Opens the log for appending; false, with the reason, when it cannot be
// opened (a named pipe or a socket is refused like a missing directory).
bool open_results_log(const char* name, std::string* reason);

// The run header (once per run, right after the open), with the run's date
// stamp in ctime form, in one write. A failed write ends the program.
void write_log_header(const char* date_stamp);

// The result line of a finished mode, without its line end: its size,
// colour count and the six rates in test order.
std::string log_line(const ScreenMode& mode, const TestResults& results);

// That line, in one write. False when it failed; the caller prints
// the mode's report first, then ends with fail_results_log.
bool write_log_line(const ScreenMode& mode, const TestResults& results);

// The line that names the file and the reason of the last failed write, and
// the end of the program with code 1; what was written before stays.
[[noreturn]] void fail_results_log();

// Closes the log at the end of the run; a failed close ends the program.
void close_results_log();

// Closes the log without checking, on the way out of a run that is ending
// anyway (a fatal stop). Nothing happens when it is not open.
void abandon_results_log();

// The mode's line in the log, in one write; a line that could not be
// written ends the run with the file's name and the reason.
class LogReporter : public ModeReporter {
public:
    bool report_mode(const ModeReport& report) override { return write_log_line(report.mode, report.results); }
    [[noreturn]] void end_run() override { fail_results_log(); }
};

// The log's text as written: every "\n" as CR LF.
std::string log_text(const std::string& text);
