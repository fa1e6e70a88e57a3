// The run's status beside the picture: the mode, the pass, the test being timed and its seconds so far.
#pragma once

#include <cstdint>
#include <string>

// The clock the status keeps time on (milliseconds, read without counting as
// a reading of the benchmark's); the run-time sets it at start.
void status_use_clock(uint32_t (*now_ms)());

// Set by the benchmark from outside its timed parts; the platform knows nothing
// of the tests, only what it is told here.
void status_set_pass(int32_t pass, int32_t passes);  // pass from 1
// The test being timed from now (the clock is noted here), and its run seconds.
void status_set_test(const char* label, int32_t run_seconds);
void status_clear_test();
// No pass and no test (a new run, or a test's fresh start).
void status_reset();

struct DisplayStatus {
    int width = 0;  // the mode in force; 0 in text mode
    int height = 0;
    int colours = 0;
    int32_t pass = 0;  // 0: no pass set
    int32_t passes = 0;
    char test[32] = {};  // the test being timed; empty between tests
    int32_t run_seconds = 0;
    uint32_t elapsed_ms = 0;  // of the test, on the clock when the picture was made

    bool operator==(const DisplayStatus&) const = default;
};

// The status for a picture of the mode in force made now.
DisplayStatus current_status(int width, int height, int colours);

// The status line under a terminal picture: "640 x 480 x 16  pass 1/1  Ellipse  3.2 / 10 s",
// or the mode and pass alone between tests.
std::string status_line(const DisplayStatus& status);

// The window title: "PIXTIMER 640 x 480 x 16 - Ellipse 3 / 10 s" (the pass too when there are several).
std::string status_title(const DisplayStatus& status);
