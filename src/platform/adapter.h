// Inside the platform: what the displays and the test seams read of the
// adapter (the mode in force, its framebuffer and its palette).
#pragma once

#include <cstdint>

namespace gfx {

struct ModeDescription {
    int16_t mode;
    int16_t width;
    int16_t height;
    int16_t text_columns;
    int16_t text_rows;
    int16_t colours;
    int16_t bits_per_pixel;
};

// The graphics modes of our adapter, or null for any other number.
const ModeDescription* find_mode(int16_t mode);

// The mode in force: a graphics mode, or null in the start-up text mode.
const ModeDescription* current_mode();

// 256 entries, 0x00RRGGBB, loaded with every graphics mode.
const uint32_t* palette();

}  // namespace gfx

namespace gfx {

// Back to the start-up text mode without telling the display (test seams).
void reset_adapter();

}  // namespace gfx

namespace gfx {

// A solid line in the current colour between two physical points, both end
// points included, clipped to the clip rectangle (lineto and the stroke font).
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace gfx
