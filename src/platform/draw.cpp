// Filled and outlined rectangles and ellipses, lines, flood fill.
#include "graphics.h"

int16_t rectangle(int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t ellipse(int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
void move_pen(int16_t x, int16_t y) { gfx::state.pen_x = x; gfx::state.pen_y = y; }
void lineto(int16_t x, int16_t y) { move_pen(x, y); }
int16_t fill_from(int16_t, int16_t, int16_t) { return 0; }
