// What the six timed tests share: the timed loop, the label and result texts
// under the panels, and the table of random colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/status.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/random.h"
#include "timed/evidence.h"
#include "timed/proof/burst_check.h"
#include "timed/timed_tests.h"

// Seconds since program start: clock_ms x 0.001.
double seconds_clock();

// Runs bursts of the test's preset number of batches, batch(r) with r the
// batch's number in its burst, until the run seconds have passed. The clock is
// read once at the start and once after every burst, and nothing else runs in
// between: at least one burst always runs and no burst is cut short, so the
// test's seconds are never below the run seconds. The displays' status names
// the test from before the first reading to after the last. The pixel proof
// checks the screen after the last burst and, between bursts, after a few
// chosen from the run's seed (BurstCheck). Around the loop the interference is
// read, and at its own readings the slices are cut (evidence.h).
template <class Batch>
void run_timed_loop(TimedCycle& cycle, TestIndex test, Batch&& batch) {
    TestResult& result = cycle.results[test];
    const int32_t preset = cycle.batches[test];
    const double run_seconds = static_cast<double>(cycle.run_seconds);
    result.batches_done = 0;
    status_set_test(timed_tests[test].report_label, cycle.run_seconds, test + 1, test_count);
    BurstCheck check(cycle, test);
    int64_t burst = 0;
    check.before_burst(burst);
    const InterferenceWatch watch;
    const double start_time = seconds_clock();
    SliceClock slices(result.evidence.slices, run_seconds);
    for (;; ++burst) {
        for (int32_t r = 0; r < preset; ++r) batch(r);
        const double t = seconds_clock() - start_time;
        slices.mark(t, preset);
        result.seconds = t;
        result.batches_done += preset;
        check.after_burst(burst, result.batches_done);
        if (!(run_seconds > t)) break;
        check.before_burst(burst + 1);
    }
    result.evidence.interference = watch.finish();
    check.after_loop(burst + 1, result.batches_done);
    status_clear_test();
}

// The colour of the labels and results of the tests.
constexpr int32_t caption_colour = 15;

// Caption y under a panel interior whose bottom edge is `bottom`.
int32_t caption_y(const TimedCycle& cycle, int32_t bottom);

// The text in the caption colour at the mode's text size, at (x, y) and again
// one pixel to the right.
void draw_caption(const TimedCycle& cycle, int32_t x, int32_t y, const char* text);

// A test's label under its panel interior (left edge `left`).
void draw_label(const TimedCycle& cycle, int32_t left, int32_t y, const char* label);

// The rate as the test shows it under its panel: "%8.2fm", three decimals
// for setpixel; a rate too wide for eight characters widens the text.
std::string format_rate(double mpixels_per_second, TestIndex test);

// After the last clock reading: the rate from the pixels the test counted
// (counted / seconds x 0.000001) and the pixels per batch kept for the run
// record, then the rate in the test's format at (x, y) over the full screen.
void finish_test(TimedCycle& cycle, TestIndex test, double counted_pixels, int32_t x, int32_t y);

// finish_test with the result one text line below the label of a panel test.
void finish_panel_test(TimedCycle& cycle, TestIndex test, double counted_pixels, int32_t left, int32_t label_y);

// random_colours from the next 512 numbers of random15.
void fill_random_colours(TimedCycle& cycle);
