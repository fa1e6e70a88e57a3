// Line test: a rectangular spiral of 36 lines winding inward in the
// bottom-right panel, each batch in the next of the colours 1 to 15.
#include "graphics.h"
#include "timed_loop.h"
#include "timed_tests.h"

namespace {
constexpr int32_t spiral_turns = 9;
}

void run_lineto_test() {
    // Screen coordinates over the full-screen viewport the setpixel test left.
    const PanelRect panel = lineto_panel().inset(14);
    const int32_t L = panel.left, T = panel.top, R = panel.right, B = panel.bottom;
    const int32_t y = caption_y(B);
    draw_label(L, y, "  Line to");
    set_colour(0);
    rectangle(draw_filled, static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R),
              static_cast<int16_t>(B));

    int32_t step = 8;
    if (layout.screen_width == 800) step = 12;
    if (layout.screen_width == 1024) step = 16;
    const int32_t half = step / 2;

    // The running total of counted line lengths lives in pixels_per_batch.
    double& total = test_timing[test_lineto].pixels_per_batch;
    total = 0.0;
    int32_t q = 1;
    run_timed_loop(test_lineto, layout.batch_lineto, [&](int32_t) {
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

    TestResult& result = test_results[test_lineto];
    result.mpixels_per_second = total / result.seconds * 0.000001;
    draw_result(test_lineto, L, y, rate_format);
}
