// One video mode during one pass: capture the mode, build the test screen, run
// the six tests and the end of pass, back to text mode, then the log line and
// the console report.
#include "control/mode_cycle.h"

#include "control/activity.h"
#include "platform/draw/graphics.h"
#include "platform/draw/screen_mode.h"
#include "platform/runtime/console.h"
#include "platform/runtime/keyboard.h"
#include "screens/panels.h"
#include "screens/timing_screen.h"

TimedCycle timed_cycle(const ScreenMode& mode, const RunSettings& settings, const ModePresets& presets) {
    TimedCycle cycle;
    cycle.mode = mode;
    cycle.ending_delay = settings.ending_delay;
    const TestScreenPanels panels = test_screen_panels(mode);
    cycle.putimage = panels.interior(panels.putimage);
    cycle.ellipse_grid = panels.ellipse_grid();
    cycle.rectfill = panels.interior(panels.rectfill);
    cycle.setpixel = panels.interior(panels.setpixel);
    cycle.lineto = panels.interior(panels.lineto);
    cycle.banner = panels.interior(panels.banner);
    cycle.ellipse_cell = panels.ellipse_cell;
    cycle.ellipse_columns = panels.ellipse_columns;
    cycle.batches = presets.batches;
    cycle.colours256 = presets.colours256;
    cycle.run_seconds = settings.run_seconds;
    return cycle;
}

void run_mode_cycle(const RunSettings& settings, const ModePresets& presets, RunProgress& progress) {
    TimedCycle cycle = timed_cycle(capture_screen_mode(), settings, presets);
    const ScreenMode& mode = cycle.mode;
    {
        const Activity activity("building the test screen");
        cycle.pattern = build_test_screen(mode, settings.ending_delay, !progress.opening_shown);
    }
    progress.opening_shown = true;

    for (const TimedTest& test : timed_tests) {
        const Activity activity("running the", test.name);
        test.run(cycle);
    }
    {
        const Activity activity("showing the end of pass");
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
