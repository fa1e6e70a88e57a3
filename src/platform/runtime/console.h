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

// Text from outside (a file name) as the console may show it: control bytes
// as visible \xNN escapes, so that a name cannot clear the screen or set
// the terminal's title.
std::string visible_text(const std::string& text);

// True once a write to the console failed (a full disk, a closed pipe), with
// the error of the first failure.
bool console_failed(int* error);
