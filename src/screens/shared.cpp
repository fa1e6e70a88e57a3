/*
 * Defines a run's shared state plus small text, clock and failure helpers; reset_run_state
 * restores settings, results and layout by assigning fresh objects, so their starting values live
 * in the structs' own initialisers.
 */
#include "shared.h"

#include "graphics.h"
#include "mode_layout.h"
#include "runtime.h"

RunSettings run_settings;
TestResult test_results[test_count];
int32_t working_ending_delay = 0;
char date_stamp[26] = {};
const char* const version_text = "Version 1.1";
const char* const banner_title_text = "Watcom DOS Graphics Function Timing ";
const char* const attribution_text = "Portable edition for Linux";

double seconds_clock() { return static_cast<double>(clock_ms()) * 0.001; }

void bold_text(int32_t x, int32_t y, const char* text, int32_t copies) {
    for (int32_t i = 0; i < copies; ++i)
        draw_text(static_cast<int16_t>(x + i), static_cast<int16_t>(y), text);
}

void leave_graphics_and_fail(const char* message) {
    set_colour(static_cast<int16_t>(layout.saved_colour));
    select_mode(mode_text_startup);
    // Comes after the switch to text mode; as an argument to "%s", a percent sign in the message
    // stays literal.
    console_print("%s", message);
    exit_program(1);
}

void reset_run_state() {
    run_settings = RunSettings{};
    for (TestResult& r : test_results) r = TestResult{};
    working_ending_delay = 0;
    layout.image_buffer.reset();
    layout = ModeLayout{};
}
