// Get/put image test: a strip through the banner scrolled left in 100
// grab-and-put steps, then put back as it was.
#include "graphics.h"
#include "runtime.h"
#include "timed_loop.h"
#include "timed_tests.h"

namespace {
// The pixel count below repeats this number as 100.0, so the two must change together.
constexpr int32_t scroll_steps = 100;
}

void run_getput_test() {
    set_full_view();
    const int32_t W = layout.screen_width, th = layout.text_height, tw = layout.text_width;
    draw_caption(W / 2 - 3 * tw, layout.banner_top - 3 * th, "Get/Put");

    const int32_t left = layout.banner_left, right = layout.banner_right;
    const int32_t S = layout.banner_top + (layout.banner_bottom - layout.banner_top) / 2 - th / 2;
    const int32_t ww = right - left;
    const int16_t x1 = static_cast<int16_t>(left), y1 = static_cast<int16_t>(S);
    const int16_t x2 = static_cast<int16_t>(right), y2 = static_cast<int16_t>(S + th);
    const int32_t bytes = image_bytes(x1, y1, x2, y2);

    ImageBuffer scroll = allocate_image(bytes);
    if (!scroll) leave_graphics_and_fail("Can't allocate memory 2\n");
    grab_image(x1, y1, x2, y2, scroll.get());
    // A second copy that the loop never overwrites, so that every batch can end by restoring the
    // same picture.
    layout.image_buffer = allocate_image(bytes);
    if (!layout.image_buffer) leave_graphics_and_fail("Can't allocate memory 3\n");
    grab_image(x1, y1, x2, y2, layout.image_buffer.get());
    // The grabs above use screen coordinates; from here on 0, 0 is the strip's top left corner.
    set_view(x1, y1, x2, y2);

    uint8_t* scroll_image = scroll.get();
    const uint8_t* restore_image = layout.image_buffer.get();
    const int16_t strip_right = static_cast<int16_t>(ww), strip_bottom = static_cast<int16_t>(th);
    run_timed_loop(test_getput, layout.batch_getput, [=](int32_t) {
        for (int32_t j = 0; j < scroll_steps; ++j) {
            // Grabbing from column j and putting at 0 moves the picture j pixels further left, so
            // the shifts add up: 0 + 1 + 2 + 3 = 6 after four steps. The rightmost j columns keep
            // their old pixels.
            grab_image(static_cast<int16_t>(j), 0, strip_right, strip_bottom, scroll_image);
            putimage(0, 0, scroll_image, put_copy);
        }
        putimage(0, 0, restore_image, put_copy);
    });

    // Every step counts as one full strip; the closing put is not counted.
    TestTiming& timing = test_timing[test_getput];
    // Both edges belong to the strip, hence the + 1: th = 16 and ww = 583 give 17 x 100 x 584 =
    // 992800 pixels.
    timing.pixels_per_batch = static_cast<double>(th + 1) * 100.0 * static_cast<double>(ww + 1);
    TestResult& result = test_results[test_getput];
    // For example, 50 batches of 992800 pixels in 10 seconds come to 4.964.
    result.mpixels_per_second = timing.batches_done * timing.pixels_per_batch / result.seconds * 0.000001;

    set_full_view();
    format_rate(result.mpixels_per_second, rate_format);
    draw_caption(W / 2 - 5 * tw, layout.banner_top - 2 * th, layout.text_buffer);

    // Released before show_end_of_pass, which may allocate its own image into the same layout
    // field.
    layout.image_buffer.reset();
    scroll.reset();
    show_end_of_pass();
}
