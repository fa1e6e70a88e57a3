// Set pixel test: every pixel of the top-right panel, column by column, each
// in the next colour of the random table.
#include "platform/draw/graphics.h"
#include "timed/timed_loop.h"

namespace {
constexpr TestIndex this_test = timed_test("setpixel");
constexpr int32_t last_colour_entry = 500;  // entries 501 to 511 stay unused
}  // namespace

void run_setpixel_test(TimedCycle& cycle) {
    set_full_view(cycle.mode);
    const Rect panel = cycle.panels[this_test];
    const int32_t L = panel.left, T = panel.top, R = panel.right, B = panel.bottom;
    const int32_t y = caption_y(cycle, B);
    draw_label(cycle, L, y, timed_tests[this_test].label);
    set_colour(14);
    fill_rect(panel);

    const int32_t* colours = cycle.random_colours.data();
    int32_t k = 0;
    run_timed_loop(cycle, this_test, [&](int32_t r) {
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

    // The fill at the start of each batch is not counted.
    const double pixels_per_batch = static_cast<double>(panel.width()) * static_cast<double>(panel.height());
    finish_panel_test(cycle, this_test, static_cast<double>(cycle.results[this_test].batches_done) * pixels_per_batch,
                      L, y);
}
