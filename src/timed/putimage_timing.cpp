// Putimage test: the pattern image slides across the top-left panel and back,
// one pixel per put.
#include "platform/draw/graphics.h"
#include "timed/timed_loop.h"

namespace {
constexpr TestIndex this_test = timed_test("putimage");
}

void run_putimage_test(TimedCycle& cycle) {
    const ScreenMode& mode = cycle.mode;
    set_full_view(mode);
    const Rect panel = cycle.panels[this_test];
    const int32_t L = panel.left, T = panel.top, R = panel.right, B = panel.bottom;
    set_colour(3);
    fill_rect(panel);

    const int32_t y = caption_y(cycle, B);
    draw_label(cycle, L, y, timed_tests[this_test].label);

    const int32_t w = R - L + 1, h = B - T + 1;
    // A put at j leaves about w - j columns inside the panel, so over a sweep the mean is near
    // half of its area.
    const double pixels_per_batch = w * 0.5 * h;
    // Puts are now placed from the panel's top-left corner. The panel and label use screen
    // coordinates, so they are drawn before this.
    set_view(static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R), static_cast<int16_t>(B));

    const uint8_t* image = cycle.pattern.get();
    run_timed_loop(cycle, this_test, [w, image](int32_t) {
        // Puts go in fours, so a width that is no multiple of 4 runs past the edge: w = 101 makes
        // 104 puts, at 0 to 103. The reference model counts its calls the same way, so change both
        // together.
        for (int32_t j = 0; j < w; j += 4) {
            putimage(static_cast<int16_t>(j), 0, image, put_copy);
            putimage(static_cast<int16_t>(j + 1), 0, image, put_copy);
            putimage(static_cast<int16_t>(j + 2), 0, image, put_copy);
            putimage(static_cast<int16_t>(j + 3), 0, image, put_copy);
        }
        // The way back starts at w - 1 and its last put lies at 0 or just left of it (-3 for w =
        // 101), so each batch ends on the same picture.
        for (int32_t j = 0; j < w; j += 4) {
            putimage(static_cast<int16_t>(w - 1 - j), 0, image, put_copy);
            putimage(static_cast<int16_t>(w - 2 - j), 0, image, put_copy);
            putimage(static_cast<int16_t>(w - 3 - j), 0, image, put_copy);
            putimage(static_cast<int16_t>(w - 4 - j), 0, image, put_copy);
        }
    });

    // Each batch counts as 2 x w puts of half the interior.
    const TestResult& result = cycle.results[this_test];
    finish_panel_test(cycle, this_test,
                      static_cast<double>(result.batches_done) * pixels_per_batch * static_cast<double>(2 * w), L, y);

    // The image is released only now because the loop's lambda, and the scene the proof builds,
    // hold bare pointers to it.
    cycle.pattern.reset();
}
