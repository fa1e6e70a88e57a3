// The mode as the benchmark reads it, and the small drawing helpers every
// screen and test uses.
#include "platform/draw/screen_mode.h"

// The colour and text size are whatever is in force at the call, so call this before anything
// changes them.
ScreenMode capture_screen_mode() {
    ScreenMode m;
    mode_info(&m.info);
    m.width = m.info.pixels_across;
    m.height = m.info.pixels_down;
    m.colour_count = m.info.colours;
    m.saved_colour = get_colour();
    TextSettings text{};
    get_text_settings(&text);
    m.text_height = text.height;
    m.text_width = text.width;
    return m;
}

void set_full_view(const ScreenMode& mode) {
    // The corners are inclusive: a width of 640 ends at column 639.
    set_view(0, 0, static_cast<int16_t>(mode.width - 1), static_cast<int16_t>(mode.height - 1));
}

void fill_rect(const Rect& r) {
    rectangle(draw_filled, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
              static_cast<int16_t>(r.bottom));
}

void bold_text(int32_t x, int32_t y, const char* text, int32_t copies) {
    // The text grows copies - 1 pixels wider to the right; zero or negative copies draw nothing.
    for (int32_t i = 0; i < copies; ++i) draw_text(static_cast<int16_t>(x + i), static_cast<int16_t>(y), text);
}
