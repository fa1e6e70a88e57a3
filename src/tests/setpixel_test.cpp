// Set pixel test: every pixel of the top-right panel, column by column, each
// in the next colour of the random table.
#include "graphics.h"
#include "timed_loop.h"
#include "timed_tests.h"

namespace {
constexpr int32_t last_colour_entry = 500;  // entries 501 to 511 stay unused
}

void run_setpixel_test() {
    set_full_view();
    const PanelRect panel = setpixel_panel().inset(14);
    const int32_t L = panel.left, T = panel.top, R = panel.right, B = panel.bottom;
    const int32_t y = caption_y(B);
    draw_label(L, y, " Setpixel");
    set_colour(14);
    rectangle(draw_filled, static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R),
              static_cast<int16_t>(B));

    const int32_t* colours = layout.random_colours;
    int32_t k = 0;
    run_timed_loop(test_setpixel, layout.batch_setpixel, [&](int32_t r) {
        if (r == 0) k = 0;  // every burst starts at entry 0
        // In the colour of the last pixel set (14 in the very first batch).
        rectangle(draw_filled, static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R),
                  static_cast<int16_t>(B));
        for (int32_t x = L; x <= R; ++x) {
            for (int32_t py = T; py <= B; ++py) {
                set_colour(static_cast<int16_t>(colours[k]));
                setpixel(static_cast<int16_t>(x), static_cast<int16_t>(py));
                if (++k > last_colour_entry) k = 0;
            }
        }
    });

    TestTiming& timing = test_timing[test_setpixel];
    timing.pixels_per_batch = static_cast<double>(R - L + 1) * static_cast<double>(B - T + 1);
    TestResult& result = test_results[test_setpixel];
    result.mpixels_per_second = timing.batches_done * timing.pixels_per_batch / result.seconds * 0.000001;
    draw_result(test_setpixel, L, y, setpixel_rate_format);
}
