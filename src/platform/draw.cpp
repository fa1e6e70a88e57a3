// Filled and outlined rectangles and ellipses, lines, flood fill.
#include <cstdlib>

#include "adapter.h"
#include "graphics.h"

namespace gfx {

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    DrawState& s = state;
    if (s.clip_width == 0 || s.clip_height == 0) return;
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        if (static_cast<uint32_t>(x0 - s.clip_left) < s.clip_width &&
            static_cast<uint32_t>(y0 - s.clip_top) < s.clip_height)
            s.pixels[y0 * s.width + x0] = s.colour;
        if (x0 == x1 && y0 == y1) return;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

}  // namespace gfx

int16_t rectangle(int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t ellipse(int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
void move_pen(int16_t x, int16_t y) { gfx::state.pen_x = x; gfx::state.pen_y = y; }
void lineto(int16_t x, int16_t y) {
    gfx::draw_line(gfx::state.pen_x + gfx::state.origin_x, gfx::state.pen_y + gfx::state.origin_y,
                   x + gfx::state.origin_x, y + gfx::state.origin_y);
    move_pen(x, y);
}
int16_t fill_from(int16_t, int16_t, int16_t) { return 0; }
