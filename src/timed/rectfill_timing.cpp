// Rectangle fill test: the bottom-left panel filled once per colour of the
// mode, in the colours of the random table.
#include "platform/draw/graphics.h"
#include "timed/timed_loop.h"

namespace {
constexpr TestIndex this_test = timed_test("rectfill");
}

void run_rectfill_test(TimedCycle& cycle) {
    // The fills below use the panel's screen coordinates, so the view must be the full screen.
    set_full_view(cycle.mode);
    const Rect panel = cycle.panels[this_test];
    const int16_t L = static_cast<int16_t>(panel.left), T = static_cast<int16_t>(panel.top);
    const int16_t R = static_cast<int16_t>(panel.right), B = static_cast<int16_t>(panel.bottom);
    set_colour(3);
    rectangle(draw_filled, L, T, R, B);
    const int32_t y = caption_y(cycle, panel.bottom);
    draw_label(cycle, panel.left, y, timed_tests[this_test].label);

    const int32_t colour_count = cycle.mode.colour_count;
    // A borrowed pointer: the table must stay in place until the loop returns.
    const int32_t* colours = cycle.random_colours.data();
    run_timed_loop(cycle, this_test, [=](int32_t) {
        // With 16 colours j takes 0, 4, 8 and 12, which reads entries 0 to 15. Each fill covers
        // the one before, so a batch leaves the colour of entry colour_count - 1, the one the
        // reference model expects.
        for (int32_t j = 0; j < colour_count; j += 4) {
            for (int32_t m = 0; m < 4; ++m) {
                set_colour(static_cast<int16_t>(colours[j + m]));
                rectangle(draw_filled, L, T, R, B);
            }
        }
    });
    // Untimed and uncounted: the panel ends red.
    set_colour(4);
    // This must follow the loop, since the proof compares the panel with the last table colour.
    rectangle(draw_filled, L, T, R, B);

    const double pixels_per_batch = static_cast<double>(panel.width()) * static_cast<double>(panel.height());
    // Each batch counts one full panel per colour: 10 batches of 16 colours on a 5000-pixel panel
    // give 800000 pixels.
    finish_panel_test(cycle, this_test,
                      static_cast<double>(cycle.results[this_test].batches_done) * pixels_per_batch * colour_count,
                      panel.left, y);
}
