// The six timed tests of a mode cycle, in running order, as one table, and what
// they share: the cycle they draw in and the results they write.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/image_memory.h"
#include "platform/draw/screen_mode.h"
#include "timed/evidence.h"

// Test order: putimage, ellipse, rectangle fill, setpixel, lineto, get/put.
// It is also the line order of the console report and the column order of
// the log.
enum TestIndex : int {
    test_putimage = 0,
    test_ellipse = 1,
    test_rectfill = 2,
    test_setpixel = 3,
    test_lineto = 4,
    test_getput = 5,
    test_count = 6,
};

struct TestResult {
    double seconds = 0.0;  // from the start of the timed loop to its last clock reading
    double mpixels_per_second = 0.0;
    int64_t batches_done = 0;  // 64 bits: a 600-second lineto test passes 2^31 on a fast machine
    // Pixels one batch counts for; the lineto test's counted total over its
    // batches.
    double pixels_per_batch = 0.0;
    TestEvidence evidence{};  // slices and interference, for the run record
};

using TestResults = std::array<TestResult, test_count>;

// One mode cycle as its tests see it: the mode, the panels they draw in, the
// run's settings, and what the tests hand on to each other.
struct TimedCycle {
    ScreenMode mode;

    // Panel interiors, inclusive screen coordinates.
    Rect putimage, ellipse_grid, rectfill, setpixel, lineto;
    Rect banner;  // the banner interior: the get/put strip and the end of pass
    int32_t ellipse_cell = 0;
    int32_t ellipse_columns = 10;

    std::array<int32_t, test_count> batches{};  // batches per burst, by test
    bool colours256 = false;
    int32_t run_seconds = 10;
    // Reset from the run's ending delay for every cycle; the end of pass may
    // change it.
    int32_t ending_delay = 0;

    // The test screen's pattern image; the putimage test frees it.
    ImageBuffer pattern;
    // Worked out by the putimage test for the tests after it.
    int32_t caption_offset = 0;
    std::array<int32_t, 512> random_colours{};

    TestResults results{};
};

void run_putimage_test(TimedCycle& cycle);
void run_ellipse_test(TimedCycle& cycle);
void run_rectfill_test(TimedCycle& cycle);
void run_setpixel_test(TimedCycle& cycle);
void run_lineto_test(TimedCycle& cycle);
void run_getput_test(TimedCycle& cycle);

// Closes the test screen after the last test: nothing, a pause or a key wait,
// and after a 256-colour mode the banner sequence that ends with "End of pass".
void show_end_of_pass(TimedCycle& cycle);

// The resolutions that have batch presets, in run order.
inline constexpr int32_t preset_widths[] = {640, 800, 1024};
constexpr int resolution_count = 3;

struct TimedTest {
    const char* name;                   // in the run record and the results program
    const char* report_label;           // the console report's line, padded to 15
    const char* log_column;             // the log's column title, 9 characters over its rate
    int32_t batches[resolution_count];  // batches per burst at 640, 800 and 1024 across
    void (*run)(TimedCycle&);
    const char* rate_format;  // the rate under the panel
};

inline constexpr TimedTest timed_tests[test_count] = {
    {"putimage", "Putimage", " Putimage", {5, 2, 1}, run_putimage_test, "%8.2fm"},
    {"ellipse", "Ellipse", "  Ellipse", {50, 33, 35}, run_ellipse_test, "%8.2fm"},
    {"rectfill", "Rectangle Fill", " Rectfill", {3, 2, 1}, run_rectfill_test, "%8.2fm"},
    {"setpixel", "Set Pixel", " SetPixel", {4, 2, 1}, run_setpixel_test, "%8.3fm"},
    {"lineto", "Draw Line", " DrawLine", {50, 50, 50}, run_lineto_test, "%8.2fm"},
    {"getput", "Get/Put Image", "  Get/Put", {2, 1, 1}, run_getput_test, "%8.2fm"},
};

// The batch presets of a resolution (640, 800 or 1024 across), by test.
std::array<int32_t, test_count> batch_presets(int32_t width);
