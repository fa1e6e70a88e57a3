// The results log: a text file with CR LF line ends that every run appends to.
#pragma once

// Opens log_name for appending; false when it cannot be opened.
bool open_results_log(const char* name);

// The run header (once per run, right after the open).
void write_log_header();

// The result line of the mode just finished, flushed.
void write_log_line();

// Flush and close at the end of the run.
void close_results_log();

// A write, flush or close that fails prints one line naming the file and ends
// the program with code 1; what was flushed before stays in the file.

// Closes the log without checking, on the way out of a run that is ending
// anyway (a fatal stop). Nothing happens when it is not open.
void abandon_results_log();
