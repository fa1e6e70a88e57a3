// Get/put image test: a strip through the banner scrolled left in 100
// grab-and-put steps, then put back as it was.
#include "platform/draw/graphics.h"
#include "platform/runtime/exit.h"
#include "timed/timed_loop.h"

namespace {
constexpr TestIndex this_test = timed_test("getput");
// The pixel count below uses a literal 100.0 for the steps, so the two must change together.
constexpr int32_t scroll_steps = 100;
}  // namespace

// Takes two copies of the strip while screen coordinates still apply, one as a working buffer and
// one to restore from, then makes the strip the viewport for the loop.
void run_getput_test(TimedCycle& cycle) {
    const ScreenMode& mode = cycle.mode;
    set_full_view(mode);
    const int32_t W = mode.width, th = mode.text_height, tw = mode.text_width;
    const Rect& banner = cycle.panels[this_test];
    draw_caption(cycle, W / 2 - 3 * tw, banner.top - 3 * th, timed_tests[this_test].label);

    // Centres one text line in the banner: top 400, bottom 440 and text height 16 give 412.
    const int32_t S = banner.top + (banner.bottom - banner.top) / 2 - th / 2;
    const int32_t ww = banner.right - banner.left;
    const int16_t x1 = static_cast<int16_t>(banner.left), y1 = static_cast<int16_t>(S);
    const int16_t x2 = static_cast<int16_t>(banner.right), y2 = static_cast<int16_t>(S + th);
    const int32_t bytes = image_bytes(x1, y1, x2, y2);

    ImageBuffer scroll = allocate_image(bytes);
    if (!scroll) leave_mode_and_fail(mode, "Can't allocate memory 2\n");
    grab_image(x1, y1, x2, y2, scroll.get());
    ImageBuffer restore = allocate_image(bytes);
    if (!restore) leave_mode_and_fail(mode, "Can't allocate memory 3\n");
    grab_image(x1, y1, x2, y2, restore.get());
    set_view(x1, y1, x2, y2);

    uint8_t* scroll_image = scroll.get();
    const uint8_t* restore_image = restore.get();
    // These are the strip's far corner in viewport coordinates; both edges are included, hence ww
    // + 1 by th + 1 pixels.
    const int16_t strip_right = static_cast<int16_t>(ww), strip_bottom = static_cast<int16_t>(th);
    run_timed_loop(cycle, this_test, [=](int32_t) {
        for (int32_t j = 0; j < scroll_steps; ++j) {
            // Each grab starts j columns in and is put back at 0, so the shifts add up: after j =
            // 3 the picture has moved 0 + 1 + 2 + 3 = 6 pixels. The widest grab, at j = 0, is the
            // size the buffer was allocated for.
            grab_image(static_cast<int16_t>(j), 0, strip_right, strip_bottom, scroll_image);
            putimage(0, 0, scroll_image, put_copy);
        }
        // Undoes the scrolling so that every batch starts from the same picture.
        putimage(0, 0, restore_image, put_copy);
    });

    // Every step counts as one full strip; the closing put is not counted.
    const double pixels_per_batch = static_cast<double>(th + 1) * 100.0 * static_cast<double>(ww + 1);
    finish_test(cycle, this_test, static_cast<double>(cycle.results[this_test].batches_done) * pixels_per_batch,
                W / 2 - 5 * tw, banner.top - 2 * th);

    restore.reset();
    scroll.reset();
}
