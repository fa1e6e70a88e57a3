// The results log: a text file with CR LF line ends that every run appends to.
#pragma once

#include "screen_mode.h"
#include "timed_tests.h"

// Opens log_name for appending; false when it cannot be opened.
bool open_results_log(const char* name);

// The run header (once per run, right after the open), with the run's date
// stamp in ctime form.
void write_log_header(const char* date_stamp);

// The result line of a finished mode: its size, colour count and the six
// rates in test order; flushed.
void write_log_line(const ScreenMode& mode, const TestResults& results);

// Flush and close at the end of the run.
void close_results_log();

// A write, flush or close that fails prints one line naming the file and ends
// the program with code 1; what was flushed before stays in the file.

// Closes the log without checking, on the way out of a run that is ending
// anyway (a fatal stop). Nothing happens when it is not open.
void abandon_results_log();
