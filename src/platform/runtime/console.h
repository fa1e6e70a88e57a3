// Console output: the benchmark's text on standard output (or the tests'
// capture).
#pragma once

#include <cstdarg>
#include <string>

extern "C" {

// Formatted console output (standard output, or the test capture).
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_vprint(const char* format, va_list args);

}  // extern "C"

// A message of our own (a warning, what the record could not do): on
// standard error, so that standard output stays the benchmark's text byte for
// byte. One line, "pixtimer: " and the text.
void notice_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text from outside (a file name) as the console may show it: control bytes
// as visible \xNN escapes, so that a name cannot clear the screen or set
// the terminal's title.
std::string visible_text(const std::string& text);

// True once a write to the console failed (a full disk, a closed pipe), with
// the error of the first failure.
bool console_failed(int* error);

// True once a write to the console found its reader gone (EPIPE: the other
// end of a pipe closed): the run stops at its next clock reading or wait, as
// for one stop signal.
bool console_closed();
