// Putimage test: the pattern image slides across the top-left panel and back,
// one pixel per put.
#include "graphics.h"
#include "timed_loop.h"
#include "timed_tests.h"

// Times the image slide and prepares state that later tests read. It sets the caption offset and
// colour that draw_label and draw_result use, so it has to come before any other captioned test.
// The loop works in panel coordinates, and draw_result returns to the full screen. At the end it
// releases the image and fills the random colour table for the tests that follow.
void run_putimage_test() {
    set_full_view();
    const PanelRect panel = putimage_panel().inset(14);
    const int32_t L = panel.left, T = panel.top, R = panel.right, B = panel.bottom;
    set_colour(3);
    rectangle(draw_filled, static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R),
              static_cast<int16_t>(B));

    // Every later test centres its caption with this offset.
    layout.caption_offset = ((R - L) / layout.text_width / 2 - 5) * layout.text_width;
    layout.caption_colour = 15;
    const int32_t y = caption_y(B);
    draw_label(L, y, " Putimage");

    const int32_t w = R - L + 1, h = B - T + 1;
    TestTiming& timing = test_timing[test_putimage];
    // Over offsets 0 to w - 1 the part of the image left inside the panel averages about half: for
    // w = 100 the visible widths sum to 5050 columns, counted here as 100 x 50.
    timing.pixels_per_batch = w * 0.5 * h;
    set_view(static_cast<int16_t>(L), static_cast<int16_t>(T), static_cast<int16_t>(R), static_cast<int16_t>(B));

    const uint8_t* image = layout.image_buffer.get();
    run_timed_loop(test_putimage, layout.batch_putimage, [w, image](int32_t) {
        for (int32_t j = 0; j < w; j += 4) {
            putimage(static_cast<int16_t>(j), 0, image, put_copy);
            putimage(static_cast<int16_t>(j + 1), 0, image, put_copy);
            putimage(static_cast<int16_t>(j + 2), 0, image, put_copy);
            putimage(static_cast<int16_t>(j + 3), 0, image, put_copy);
        }
        // Goes back from offset w - 1 and ends at 0, so a batch finishes with the image fully in
        // view.
        for (int32_t j = 0; j < w; j += 4) {
            putimage(static_cast<int16_t>(w - 1 - j), 0, image, put_copy);
            putimage(static_cast<int16_t>(w - 2 - j), 0, image, put_copy);
            putimage(static_cast<int16_t>(w - 3 - j), 0, image, put_copy);
            putimage(static_cast<int16_t>(w - 4 - j), 0, image, put_copy);
        }
    });

    // Each batch counts as 2 x w puts of half the interior.
    TestResult& result = test_results[test_putimage];
    result.mpixels_per_second =
        timing.batches_done * timing.pixels_per_batch * static_cast<double>(2 * w) / result.seconds * 0.000001;
    draw_result(test_putimage, L, y, rate_format);

    // The loop borrowed this buffer through a raw pointer, so it can only go once the loop is
    // over.
    layout.image_buffer.reset();
    fill_random_colours();
}
