// What the six timed tests share: the timed loop, the label and result texts
// under the panels, and the table of random colours.
#pragma once

#include <cstdint>

#include "mode_layout.h"
#include "shared.h"

// Per-test timing state, indexed by TestIndex.
struct TestTiming {
    int32_t batches_done = 0;
    // Pixels one batch counts for; the lineto test keeps its running total here.
    double pixels_per_batch = 0.0;
};

extern TestTiming test_timing[test_count];

// The seconds clock at the start of the current test's timed loop.
extern double start_time;

// Runs bursts of `preset` batches, batch(r) with r the batch's number in its
// burst, until the run seconds have passed. The clock is read once at the
// start and once after every burst, and nothing else runs in between: at
// least one burst always runs and no burst is cut short, so the test's
// seconds are never below the run seconds.
template <class Batch>
void run_timed_loop(TestIndex test, int32_t preset, Batch&& batch) {
    TestTiming& timing = test_timing[test];
    const double run_seconds = static_cast<double>(run_settings.run_seconds);
    timing.batches_done = 0;
    start_time = seconds_clock();
    for (;;) {
        for (int32_t r = 0; r < preset; ++r) batch(r);
        const double t = seconds_clock() - start_time;
        test_results[test].seconds = t;
        timing.batches_done += preset;
        if (!(run_seconds > t)) break;
    }
}

// Caption y under a panel interior whose bottom edge is `bottom`.
int32_t caption_y(int32_t bottom);

// The text in caption_colour at the mode's text size, at (x, y) and again one
// pixel to the right.
void draw_caption(int32_t x, int32_t y, const char* text);

// A test's label under its panel interior (left edge `left`).
void draw_label(int32_t left, int32_t y, const char* label);

// The rate formatted into text_buffer ("%8.2fm"; "%8.3fm" for setpixel).
const char* format_rate(double mpixels_per_second, const char* format);

// The test's rate under its panel interior, one text line below its label,
// over the full-screen viewport.
void draw_result(TestIndex test, int32_t left, int32_t y, const char* format);

// set_view over the whole screen.
void set_full_view();

// random_colours from the next 512 numbers of random15.
void fill_random_colours();

// Result formats: two decimals, three for setpixel.
extern const char* const rate_format;          // "%8.2fm"
extern const char* const setpixel_rate_format;  // "%8.3fm"
