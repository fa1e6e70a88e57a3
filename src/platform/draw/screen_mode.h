// The mode in force as the benchmark reads it right after select_mode, and the
// inclusive rectangles it lays its screens out with.
#pragma once

#include <cstdint>

#include "platform/draw/graphics.h"

// An inclusive screen rectangle.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    Rect inset(int32_t by) const { return {left + by, top + by, right - by, bottom - by}; }
    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    bool operator==(const Rect&) const = default;
};

struct ScreenMode {
    ModeInfo info{};           // as mode_info filled it
    int32_t width = 0;         // pixels across (W)
    int32_t height = 0;        // pixels down (H)
    int32_t colour_count = 0;  // 16 or 256
    int32_t saved_colour = 0;  // the drawing colour right after the mode was set
    int32_t text_height = 0;   // the default text size (th, tw)
    int32_t text_width = 0;

    Rect screen() const { return {0, 0, width - 1, height - 1}; }
};

// Reads the mode just set: mode_info, the drawing colour and the text size.
ScreenMode capture_screen_mode();

// set_view over the whole screen of the mode.
void set_full_view(const ScreenMode& mode);

// A filled rectangle in the current colour.
void fill_rect(const Rect& r);

// The text drawn `copies` times, at x, x + 1, ..., on the same y, in the
// current colour and text size, which thickens its strokes.
void bold_text(int32_t x, int32_t y, const char* text, int32_t copies);
