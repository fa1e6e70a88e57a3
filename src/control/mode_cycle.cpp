// One video mode during one pass: capture the mode, build the test screen, run
// the six tests and the end of pass, back to text mode, then the log line and
// the console report.
#include "control/mode_cycle.h"

#include "control/activity.h"
#include "control/progress.h"
#include "platform/draw/graphics.h"
#include "platform/draw/screen_mode.h"
#include "platform/runtime/console.h"
#include "platform/runtime/keyboard.h"
#include "screens/panels.h"
#include "screens/timing_screen.h"

namespace {

// Where each test draws: the index in the layout's panels of the panel its
// row names. A row that names no panel of the layout does not compile.
constexpr std::array<size_t, test_count> panel_of_test = [] {
    std::array<size_t, test_count> index{};
    for (int i = 0; i < test_count; ++i) index[static_cast<size_t>(i)] = panel_index(timed_tests[i].panel);
    return index;
}();

}  // namespace

TimedCycle timed_cycle(const ScreenMode& mode, const RunSettings& settings, const ModePresets& presets) {
    TimedCycle cycle;
    cycle.mode = mode;
    cycle.ending_delay = settings.ending_delay;
    const TestScreenPanels layout = test_screen_panels(mode);
    for (int i = 0; i < test_count; ++i) {
        const size_t test = static_cast<size_t>(i);
        cycle.panels[test] = layout.panels[panel_of_test[test]].inside;
    }
    cycle.banner = layout.panel("banner").inside;
    cycle.ellipse_cell = layout.ellipse_cell;
    cycle.ellipse_columns = layout.ellipse_columns;
    cycle.caption_offset = layout.caption_offset;
    cycle.batches = presets.batches;
    cycle.colours256 = presets.colours256;
    cycle.run_seconds = settings.run_seconds;
    return cycle;
}

void run_mode_cycle(const RunSettings& settings, const ModePresets& presets, RunProgress& progress) {
    TimedCycle cycle = timed_cycle(capture_screen_mode(), settings, presets);
    cycle.proof = progress.proof;
    cycle.proof.pass = progress.pass;
    const ScreenMode& mode = cycle.mode;
    {
        const Activity activity("building the test screen");
        if (!progress.opening_shown) progress_opening(settings.ending_delay);
        cycle.pattern = build_test_screen(mode, settings.ending_delay, !progress.opening_shown);
        if (!progress.opening_shown) progress_opening_done();
    }
    progress.opening_shown = true;

    for (int i = 0; i < test_count; ++i) {
        const Activity activity("running the", timed_tests[i].name);
        progress_test_starts(i);
        run_timed_test(cycle, static_cast<TestIndex>(i));
        progress_test_done(mode, i, cycle.results[static_cast<size_t>(i)].mpixels_per_second);
    }
    for (const TestResult& r : cycle.results) progress.unverified_cells += r.proof.checked && !r.proof.verified;
    {
        const Activity activity("showing the end of pass");
        progress_end_of_pass();
        show_end_of_pass(cycle);
    }

    set_colour(static_cast<int16_t>(mode.saved_colour));
    select_mode(mode_text_startup);
    set_text_size(static_cast<int16_t>(mode.text_height), static_cast<int16_t>(mode.text_width));

    const Activity activity("writing the results log");
    report_mode(progress.reporters, {mode, progress.pass, progress.passes, cycle.results});

    if (settings.ending_delay < 0) {
        console_print("\nPress any key (Pause for key input mode only)\n");
        wait_key();
    }
}
