// Line test: a rectangular spiral of 36 lines winding inward in the
// bottom-right panel, each batch in the next of the colours 1 to 15.
#include "platform/draw/graphics.h"
#include "timed/timed_loop.h"

namespace {
constexpr TestIndex this_test = timed_test("lineto");
constexpr int32_t spiral_turns = 9;
}  // namespace

// No viewport of its own: the label and the fill go to the full screen that
// the test before it left.
void run_lineto_test(TimedCycle& cycle) {
    const Rect panel = cycle.panels[this_test];
    const int32_t L = panel.left, T = panel.top, R = panel.right, B = panel.bottom;
    const int32_t y = caption_y(cycle, B);
    draw_label(cycle, L, y, timed_tests[this_test].label);
    set_colour(0);
    fill_rect(panel);

    int32_t step = 8;
    if (cycle.mode.width == 800) step = 12;
    if (cycle.mode.width == 1024) step = 16;
    const int32_t half = step / 2;

    // The counted length of every line drawn, a running total over the test.
    double total = 0.0;
    int32_t q = 1;
    run_timed_loop(cycle, this_test, [&](int32_t) {
        int32_t dx = (R - L) - step, dy = (B - T) - step;
        int32_t xs = L + half, ys = T + half;
        move_pen(static_cast<int16_t>(xs), static_cast<int16_t>(ys));
        set_colour(static_cast<int16_t>(q));
        if (++q > 15) q = 1;
        for (int32_t turn = 0; turn < spiral_turns; ++turn) {
            lineto(static_cast<int16_t>(xs + dx), static_cast<int16_t>(ys));
            lineto(static_cast<int16_t>(xs + dx), static_cast<int16_t>(ys + dy));
            lineto(static_cast<int16_t>(xs), static_cast<int16_t>(ys + dy));
            lineto(static_cast<int16_t>(xs), static_cast<int16_t>(ys + half));
            total = total + 2 * dx + (2 * dy - half);
            dx -= step;
            dy -= step;
            xs += half;
            ys += half;
        }
    });

    finish_panel_test(cycle, this_test, total, L, y);
}
