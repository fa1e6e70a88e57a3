// The timed tests of a mode cycle, in running order, as one table, and what
// they share: the cycle they draw in and the results they write. A test is a
// row here, its name in timing_names.h and a file of its own.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/draw/screen_mode.h"
#include "platform/runtime/image_memory.h"
#include "timed/evidence.h"
#include "timed/proof/proof_result.h"
#include "timed/timing_names.h"

// A test's place in the running order, the index of its row in test_names
// and timed_tests. It is also the line order of the console report and the
// column order of the log.
enum TestIndex : int {};

struct TestResult {
    double seconds = 0.0;  // from the start of the timed loop to its last clock reading
    double mpixels_per_second = 0.0;
    int64_t batches_done = 0;  // 64 bits: a 600-second lineto test passes 2^31 on a fast machine
    // Pixels one batch counts for; the lineto test's counted total over its
    // batches.
    double pixels_per_batch = 0.0;
    TestEvidence evidence{};  // slices and interference, for the run record
    TestProof proof{};        // the pixel proof of its bursts
};

using TestResults = std::array<TestResult, test_count>;

// One mode cycle as its tests see it: the mode, the panels they draw in, the
// run's settings, and what the tests hand on to each other.
struct TimedCycle {
    ScreenMode mode;

    // What each test draws in, by test: its panel's interior in inclusive
    // screen coordinates (the ellipse grid; the banner interior for get/put).
    std::array<Rect, test_count> panels{};
    Rect banner;  // the banner interior, where the end of pass draws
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
    // How far right of its panel's left edge a label starts, from the
    // putimage panel's width (the layout's).
    int32_t caption_offset = 0;
    // Drawn by run_timed_test before the first test that reads them.
    std::array<int32_t, 512> random_colours{};

    ProofSettings proof;  // the pixel proof's checks, seed and pass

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

// A row: the test's names (timing_names.h) and what else is its own. What
// one test hands on to the next is made ready by run_timed_test where the
// order of the calls allows it; where it does not, the row says so.
struct TimedTest : TestName {
    const char* label;                  // drawn under its panel before the timed loop
    const char* panel;                  // the test screen's panel it draws in (screens/panels.h)
    int32_t batches[resolution_count];  // batches per burst at 640, 800 and 1024 across
    void (*run)(TimedCycle&);
    const char* rate_format;    // the rate under the panel
    bool reads_random_colours;  // the table is drawn before the first test that reads it
};

inline constexpr TimedTest timed_tests[] = {
    // Takes the test screen's pattern image and frees it, the only test that
    // uses it.
    {test_names[0], " Putimage", "putimage", {5, 2, 1}, run_putimage_test, "%8.2fm", false},
    {test_names[1], "  Ellipse", "ellipse", {50, 33, 35}, run_ellipse_test, "%8.2fm", true},
    {test_names[2], " Rect fill", "rectfill", {3, 2, 1}, run_rectfill_test, "%8.2fm", true},
    {test_names[3], " Setpixel", "setpixel", {4, 2, 1}, run_setpixel_test, "%8.3fm", true},
    // Sets no viewport before its label and its panel fill: it draws in the
    // full-screen viewport that every test before it ends with.
    {test_names[4], "  Line to", "lineto", {50, 50, 50}, run_lineto_test, "%8.2fm", false},
    // Its label and result stand above the banner interior; the end of pass
    // follows it.
    {test_names[5], "Get/Put", "banner", {2, 1, 1}, run_getput_test, "%8.2fm", false},
};

static_assert(std::size(timed_tests) == test_count, "a row for every test in timing_names.h, and no more");

constexpr bool rows_in_the_order_of_their_names() {
    for (int i = 0; i < test_count; ++i)
        if (std::string_view(timed_tests[i].name) != test_names[i].name) return false;
    return true;
}
static_assert(rows_in_the_order_of_their_names(), "row i of timed_tests is test i of timing_names.h");

// The index of the test of this name, at compile time: a name that is not in
// the table does not compile.
consteval TestIndex timed_test(std::string_view name) {
    for (int i = 0; i < test_count; ++i)
        if (name == test_names[i].name) return static_cast<TestIndex>(i);
    throw "no timed test of that name";
}

// Runs test `test` of the table the way the mode cycle does: what it reads
// of the tests before it is made ready first.
void run_timed_test(TimedCycle& cycle, TestIndex test);

// The batch presets of a resolution (640, 800 or 1024 across), by test.
std::array<int32_t, test_count> batch_presets(int32_t width);
