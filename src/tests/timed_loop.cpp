// The timed loop's state, the label and result texts, the random colour table.
#include "timed_loop.h"

#include <cstdio>

#include "graphics.h"
#include "runtime.h"

// Holds the timing state and the drawing helpers that the tests share. A test draws its label,
// runs its loop, stores its rate in test_results and then calls draw_result, which reads the rate
// from there. Positions, text sizes and the text buffer all come from the global layout.
TestTiming test_timing[test_count];
double start_time = 0.0;

const char* const rate_format = "%8.2fm";
const char* const setpixel_rate_format = "%8.3fm";

int32_t caption_y(int32_t bottom) { return bottom + 12 + layout.text_height / 8; }

void draw_caption(int32_t x, int32_t y, const char* text) {
    set_colour(static_cast<int16_t>(layout.caption_colour));
    set_text_size(static_cast<int16_t>(layout.text_height), static_cast<int16_t>(layout.text_width));
    draw_text(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
    draw_text(static_cast<int16_t>(x + 1), static_cast<int16_t>(y), text);
}

void draw_label(int32_t left, int32_t y, const char* label) { draw_caption(left + layout.caption_offset, y, label); }

// The returned pointer is the shared text_buffer, so the next call overwrites the text.
const char* format_rate(double mpixels_per_second, const char* format) {
    std::snprintf(layout.text_buffer, sizeof layout.text_buffer, format, mpixels_per_second);
    return layout.text_buffer;
}

void draw_result(TestIndex test, int32_t left, int32_t y, const char* format) {
    format_rate(test_results[test].mpixels_per_second, format);
    // A test may have left its panel as the viewport, while the caption position is in screen
    // coordinates.
    set_full_view();
    draw_caption(left + layout.caption_offset, y + layout.text_height, layout.text_buffer);
}

void set_full_view() {
    set_view(0, 0, static_cast<int16_t>(layout.screen_width - 1), static_cast<int16_t>(layout.screen_height - 1));
}

void fill_random_colours() {
    // The factor is 1/32768: a draw of 16384 with 256 colours gives entry 128.
    for (int32_t& entry : layout.random_colours)
        entry = static_cast<int32_t>(random15() * 0.000030517578125 * layout.colour_count);
}
