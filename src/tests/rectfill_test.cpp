// Rectangle fill test: the bottom-left panel filled once per colour of the
// mode, in the colours of the random table.
#include "graphics.h"
#include "timed_loop.h"
#include "timed_tests.h"

// Measures solid fills of one rectangle, changing the colour before each fill. The loop reads the
// random table, so fill_random_colours must have run for this mode. The rate is worked out from
// the batch count and seconds that run_timed_loop leaves behind.
void run_rectfill_test() {
    set_full_view();
    const PanelRect panel = rectfill_panel().inset(14);
    const int16_t L = static_cast<int16_t>(panel.left), T = static_cast<int16_t>(panel.top);
    const int16_t R = static_cast<int16_t>(panel.right), B = static_cast<int16_t>(panel.bottom);
    set_colour(3);
    rectangle(draw_filled, L, T, R, B);
    const int32_t y = caption_y(panel.bottom);
    draw_label(panel.left, y, " Rect fill");

    const int32_t colour_count = layout.colour_count;
    const int32_t* colours = layout.random_colours;
    run_timed_loop(test_rectfill, layout.batch_rectfill, [=](int32_t) {
        // Steps by four and reads colours[j + 3], so colour_count should be a multiple of 4; 16
        // colours give 4 rounds and 16 fills.
        for (int32_t j = 0; j < colour_count; j += 4) {
            for (int32_t m = 0; m < 4; ++m) {
                set_colour(static_cast<int16_t>(colours[j + m]));
                rectangle(draw_filled, L, T, R, B);
            }
        }
    });
    // Untimed and uncounted: the panel ends red.
    set_colour(4);
    rectangle(draw_filled, L, T, R, B);

    TestTiming& timing = test_timing[test_rectfill];
    const int32_t w = panel.right - panel.left + 1, h = panel.bottom - panel.top + 1;
    timing.pixels_per_batch = static_cast<double>(w) * static_cast<double>(h);
    TestResult& result = test_results[test_rectfill];
    // For example, 10 batches of 16 fills over 5000 pixels in 2 seconds give 0.4.
    result.mpixels_per_second =
        timing.batches_done * timing.pixels_per_batch * colour_count / result.seconds * 0.000001;
    draw_result(test_rectfill, panel.left, y, rate_format);
}
