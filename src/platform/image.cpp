// Image buffers: their size, grab and put.
#include "graphics.h"

int32_t image_bytes(int16_t, int16_t, int16_t, int16_t) { return 6; }
void grab_image(int16_t, int16_t, int16_t, int16_t, uint8_t*) {}
void putimage(int16_t, int16_t, const uint8_t*, int16_t) {}
