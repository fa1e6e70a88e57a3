// The run's status beside the picture: where the run stands (the mode of how
// many, the pass, the test of how many and its seconds so far), what it waits
// for, the last finished test's rate and the time left for the whole run.
#pragma once

#include <cstdint>
#include <string>

// The clock the status keeps time on (milliseconds, read without counting as
// a reading of the benchmark's); the run-time sets it at start.
void status_use_clock(uint32_t (*now_ms)());

// Set by the benchmark from outside its timed parts; the platform knows nothing
// of the tests, only what it is told here.
void status_set_mode_number(int32_t mode, int32_t modes);  // mode from 1
void status_set_pass(int32_t pass, int32_t passes);        // pass from 1; forgets the last rate
// The test being timed from now (the clock is noted here), its run seconds,
// and its number (from 1) of how many.
void status_set_test(const char* label, int32_t run_seconds, int32_t number = 0, int32_t tests = 0);
void status_clear_test();
// A test finished with this rate (millions of pixels a second).
void status_set_result(const char* label, double mpixels_per_second);

enum class StatusWait : uint8_t { none, opening, pause, key };
// A wait from now: the opening screen's countdown, a pause of whole seconds,
// a key. False, and nothing changed, when a wait is already noted (a pause
// inside the opening screen's countdown stays the countdown); only the one
// that began a wait ends it.
bool status_begin_wait(StatusWait kind, int32_t seconds);
void status_end_wait();

// The time left for the whole run: rest_ms for everything after the step that
// starts now, and step_ms that this step is expected to take (it counts down
// on the clock, never below 0). Unknown until first set.
void status_set_time_left(uint32_t rest_ms, uint32_t step_ms);

// Milliseconds spent waiting for keys in the run so far: the time that no
// plan can foresee.
uint32_t status_key_wait_ms();

// Nothing set (a new run, or a test's fresh start).
void status_reset();

struct DisplayStatus {
    int width = 0;  // the mode in force; 0 in text mode
    int height = 0;
    int colours = 0;
    int32_t mode = 0;  // 0: no mode number set
    int32_t modes = 0;
    int32_t pass = 0;  // 0: no pass set
    int32_t passes = 0;
    int32_t test_number = 0;  // 0: none
    int32_t tests = 0;
    char test[32] = {};  // the test being timed; empty between tests
    int32_t run_seconds = 0;
    uint32_t elapsed_ms = 0;    // of the test, on the clock when the picture was made
    char result_test[32] = {};  // the last finished test of this mode; empty when none
    double result = 0;          // its rate
    int32_t result_number = 0;  // its number of how many
    int32_t result_tests = 0;
    uint32_t results = 0;  // how many tests finished in the run so far
    StatusWait wait = StatusWait::none;
    int32_t wait_seconds = 0;
    uint32_t wait_elapsed_ms = 0;
    int64_t left_ms = -1;  // the whole run's time left; -1: unknown

    bool operator==(const DisplayStatus&) const = default;
};

// The status for a picture of the mode in force made now.
DisplayStatus current_status(int width, int height, int colours);

// The status line under a terminal picture, at most width characters (0: no
// limit): "640 x 480 x 16  mode 1/2  pass 1/1  test 2/6  Ellipse 4.1/10 s  about 4 min left".
// What does not fit is left out, the least telling part first, and what still
// does not fit is cut: it never wraps.
std::string status_line(const DisplayStatus& status, int width = 0);

// The line for a finished test: the mode, where the run stands, the test's
// rate and the time left.
std::string status_result_line(const DisplayStatus& status);

// The window title: "PIXTIMER 640 x 480 x 16 - Ellipse 3/10 s - about 4 min left" (the mode and the
// pass of how many when there are several), at most title_limit bytes.
inline constexpr size_t title_limit = 120;
std::string status_title(const DisplayStatus& status);

// "about 4 min left" for a time left in milliseconds.
std::string time_left_text(int64_t left_ms);
