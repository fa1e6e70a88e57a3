// The records and helpers that every subsystem of the benchmark shares: the
// run-time parameters, the six test results, the working ending delay, the
// date stamp, the seconds clock and bold text.
#pragma once

#include <cstdint>

struct RunSettings {
    int32_t run_seconds = 10;
    int32_t passes = 1;
    int32_t res640 = 1;
    int32_t res800 = 0;
    int32_t res1024 = 0;
    int32_t colours16 = 16;
    int32_t colours256 = 256;
    int32_t ending_delay = 5;
    char log_name[80] = "VideoLOG.txt";
};

extern RunSettings run_settings;

struct TestResult {
    double seconds = 0.0;
    double mpixels_per_second = 0.0;
};

// Test order: putimage, ellipse, rectangle fill, setpixel, lineto, get/put.
enum TestIndex : int {
    test_putimage = 0,
    test_ellipse = 1,
    test_rectfill = 2,
    test_setpixel = 3,
    test_lineto = 4,
    test_getput = 5,
    test_count = 6,
};

extern TestResult test_results[test_count];

// Reset from ending_delay at the start of every mode cycle; the end-of-pass
// screen may change it.
extern int32_t working_ending_delay;

// The run's start time in ctime form, newline included.
extern char date_stamp[26];

// "Version 1.1", shown by the help screen and the log header.
extern const char* const version_text;

// Seconds since program start: clock_ms x 0.001.
double seconds_clock();

// The text drawn copies times, at x, x + 1, ..., on the same y.
void bold_text(int32_t x, int32_t y, const char* text, int32_t copies);

// Leaves a graphics mode the way every fatal path does (saved colour back,
// start-up text mode), prints the message and ends the program with code 1.
[[noreturn]] void leave_graphics_and_fail(const char* message);

// Every record of the run back to its state at program start.
void reset_run_state();

// The banner's title, on the test screen and at the end of a pass.
extern const char* const banner_title_text;

// Our attribution line for this edition (help screen, log header, title page,
// banner and end of pass); at most 27 characters.
extern const char* const attribution_text;
