// Graphics text in our stroke font.
#include "graphics.h"

void draw_text(int16_t, int16_t, const char*) {}
