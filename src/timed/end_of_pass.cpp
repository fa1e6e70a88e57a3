// End of pass: nothing, a pause or a key wait, and after a 256-colour mode the
// banner sequence that closes with "End of pass".
#include <cstdio>

#include "edition.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/exit.h"
#include "platform/runtime/image_memory.h"
#include "platform/runtime/keyboard.h"
#include "timed/timed_tests.h"

namespace {

constexpr int32_t scroll_steps = 100;
constexpr int32_t scroll_delay_ms = 30;

// The banner rectangle the texts are drawn in, and the text column. The end
// of pass draws its texts in the mode's own text size.
struct BannerLine {
    const ScreenMode& mode;
    const Rect& banner;
    int32_t left, top, right, bottom;
    int32_t x0 = 0, x1 = 0;

    BannerLine(const ScreenMode& m, const Rect& b)
        : mode(m), banner(b), left(b.left), top(b.top), right(b.right), bottom(b.bottom) {}

    int32_t title_width() const { return mode.text_width; }
    int32_t title_height() const { return mode.text_height; }

    // Narrowed to one title text line through its middle; a rectangle that
    // already is its text line stays as it is.
    void narrow() {
        top = top + (bottom - top) / 2 - title_height() / 2;
        bottom = top + title_height();
        x0 = banner.left + (banner.right - banner.left) / 2 - 14 * title_width();
        x1 = x0 + 27 * title_width();
    }

    void clear() const {
        set_colour(15);
        fill_rect({left, top, right, bottom});
    }

    // Clears to white and sets the title text size.
    void prepare() {
        clear();
        set_text_size(static_cast<int16_t>(title_height()), static_cast<int16_t>(title_width()));
        narrow();
    }

    void text(int32_t colour, int32_t x, const char* what) const {
        set_colour(static_cast<int16_t>(colour));
        char buffer[50];
        std::snprintf(buffer, sizeof buffer, "%s", what);
        bold_text(x, top, buffer, 3);
    }
};

}  // namespace

void show_end_of_pass(TimedCycle& cycle) {
    const ScreenMode& mode = cycle.mode;
    int32_t& delay = cycle.ending_delay;
    if (delay == 0) return;

    BannerLine line(mode, cycle.banner);
    if (delay < 0) {
        line.prepare();
        line.text(2, line.x0 - 4 * line.title_width(), "     Press any key to continue ");
        wait_key();
        delay = 1;
    }
    if (!cycle.colours256) {
        sleep_seconds(delay);
        return;
    }

    line.prepare();
    line.text(2, line.x0 - 4 * line.title_width(), banner_title_text);
    sleep_seconds(delay);
    line.clear();
    line.text(4, line.x0, attribution_text);
    sleep_seconds(delay);

    const int16_t left = static_cast<int16_t>(cycle.banner.left), top = static_cast<int16_t>(line.top);
    const int16_t right = static_cast<int16_t>(line.x1), bottom = static_cast<int16_t>(line.bottom);
    ImageBuffer image = allocate_image(image_bytes(left, top, right, bottom));
    if (!image) leave_mode_and_fail(mode, "Can't allocate memory 4\n");
    uint8_t* buffer = image.get();
    grab_image(left, top, right, bottom, buffer);
    set_view(left, top, right, bottom);
    for (int32_t j = 0; j < scroll_steps; ++j) {
        grab_image(static_cast<int16_t>(j), 0, static_cast<int16_t>(right - left), static_cast<int16_t>(bottom - top),
                   buffer);
        putimage(0, 0, buffer, put_copy);
        delay_ms(scroll_delay_ms);
    }
    set_full_view(mode);
    line.text(4, line.x0, "      End of pass ");

    image.reset();
    set_text_size(static_cast<int16_t>(mode.text_height), static_cast<int16_t>(mode.text_width));
}
