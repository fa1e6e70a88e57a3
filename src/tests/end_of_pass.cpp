// End of pass: nothing, a pause or a key wait, and after a 256-colour mode the
// banner sequence that closes with "End of pass".
#include <cstdio>

#include "graphics.h"
#include "runtime.h"
#include "timed_loop.h"
#include "timed_tests.h"

namespace {

constexpr int32_t scroll_steps = 100;
constexpr int32_t scroll_delay_ms = 30;

// The banner rectangle the texts are drawn in, and the text column.
struct BannerLine {
    int32_t left, top, right, bottom;
    int32_t x0 = 0, x1 = 0;

    // Narrowed to one title text line through its middle; a rectangle that
    // already is its text line stays as it is.
    void narrow() {
        top = top + (bottom - top) / 2 - layout.title_text_height / 2;
        bottom = top + layout.title_text_height;
        x0 = layout.banner_left + (layout.banner_right - layout.banner_left) / 2 - 14 * layout.title_text_width;
        x1 = x0 + 27 * layout.title_text_width;
    }

    void clear() const {
        set_colour(15);
        rectangle(draw_filled, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                  static_cast<int16_t>(bottom));
    }

    // Clears to white and sets the title text size to the mode's own.
    void prepare() {
        layout.title_text_width = layout.text_width;
        layout.title_text_height = layout.text_height;
        clear();
        set_text_size(static_cast<int16_t>(layout.title_text_height), static_cast<int16_t>(layout.title_text_width));
        narrow();
    }

    void text(int32_t colour, int32_t x, const char* what) const {
        set_colour(static_cast<int16_t>(colour));
        std::snprintf(layout.text_buffer, sizeof layout.text_buffer, "%s", what);
        bold_text(x, top, layout.text_buffer, 3);
    }
};

}  // namespace

void show_end_of_pass() {
    int32_t& delay = working_ending_delay;
    if (delay == 0) return;

    BannerLine line{layout.banner_left, layout.banner_top, layout.banner_right, layout.banner_bottom};
    if (delay < 0) {
        line.prepare();
        line.text(2, line.x0 - 4 * layout.title_text_width, "     Press any key to continue ");
        wait_key();
        delay = 1;
    }
    if (layout.colours256_mode != 1) {
        sleep_seconds(delay);
        return;
    }

    line.prepare();
    line.text(2, line.x0 - 4 * layout.title_text_width, banner_title_text);
    sleep_seconds(delay);
    line.clear();
    line.text(4, line.x0, attribution_text);
    sleep_seconds(delay);

    const int16_t left = static_cast<int16_t>(layout.banner_left), top = static_cast<int16_t>(line.top);
    const int16_t right = static_cast<int16_t>(line.x1), bottom = static_cast<int16_t>(line.bottom);
    layout.image_buffer = allocate_image(image_bytes(left, top, right, bottom));
    if (!layout.image_buffer) leave_graphics_and_fail("Can't allocate memory 4\n");
    uint8_t* buffer = layout.image_buffer.get();
    grab_image(left, top, right, bottom, buffer);
    set_view(left, top, right, bottom);
    for (int32_t j = 0; j < scroll_steps; ++j) {
        grab_image(static_cast<int16_t>(j), 0, static_cast<int16_t>(right - left), static_cast<int16_t>(bottom - top),
                   buffer);
        putimage(0, 0, buffer, put_copy);
        delay_ms(scroll_delay_ms);
    }
    set_full_view();
    line.text(4, line.x0, "      End of pass ");

    layout.image_buffer.reset();
    set_text_size(static_cast<int16_t>(layout.text_height), static_cast<int16_t>(layout.text_width));
}
