// Call counters and planted faults of the drawing operations: ld --wrap puts
// these in front of them in the test programs (never in the benchmarks, whose
// timing they would change).
#include "platform/draw/graphics.h"
#include "seams.h"

using seams::calls;

// The asm label binds this declaration to the bare linker symbol. With ld --wrap, an undefined
// reference to rectangle in another object file resolves to the __wrap_ symbol, and
// __real_rectangle resolves to the library's function. Calls made inside the object file that
// defines rectangle are not redirected, so they are not counted here.
int16_t real_rectangle(int16_t c, int16_t x1, int16_t y1, int16_t x2, int16_t y2) __asm__("__real_rectangle");
int16_t wrap_rectangle(int16_t c, int16_t x1, int16_t y1, int16_t x2, int16_t y2) __asm__("__wrap_rectangle");
// The count goes up before the fault is looked at, so a call that a fault swallows still counts as
// one.
int16_t wrap_rectangle(int16_t c, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ++calls().rectangle;
    // The fault receives the library's function as its first argument and decides whether to call
    // it; whatever it returns is what the drawing code sees.
    if (seams::faults().rectangle) return seams::faults().rectangle(real_rectangle, c, x1, y1, x2, y2);
    return real_rectangle(c, x1, y1, x2, y2);
}

int16_t real_ellipse(int16_t c, int16_t x1, int16_t y1, int16_t x2, int16_t y2) __asm__("__real_ellipse");
int16_t wrap_ellipse(int16_t c, int16_t x1, int16_t y1, int16_t x2, int16_t y2) __asm__("__wrap_ellipse");
int16_t wrap_ellipse(int16_t c, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ++calls().ellipse;
    if (seams::faults().ellipse) return seams::faults().ellipse(real_ellipse, c, x1, y1, x2, y2);
    return real_ellipse(c, x1, y1, x2, y2);
}

void real_putimage(int16_t x, int16_t y, const uint8_t* b, int16_t a) __asm__("__real_putimage");
void wrap_putimage(int16_t x, int16_t y, const uint8_t* b, int16_t a) __asm__("__wrap_putimage");
void wrap_putimage(int16_t x, int16_t y, const uint8_t* b, int16_t a) {
    ++calls().putimage;
    // The return ends the wrapper here, so the image is not drawn a second time after a fault that
    // has called the real function itself.
    if (seams::faults().putimage) return seams::faults().putimage(real_putimage, x, y, b, a);
    real_putimage(x, y, b, a);
}

void real_grab_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* b) __asm__("__real_grab_image");
void wrap_grab_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* b) __asm__("__wrap_grab_image");
// Faults has no member for this operation, so the wrapper counts and then passes the call straight
// through, as those of fill_from and draw_text do.
void wrap_grab_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* b) {
    ++calls().grab_image;
    real_grab_image(x1, y1, x2, y2, b);
}

void real_lineto(int16_t x, int16_t y) __asm__("__real_lineto");
void wrap_lineto(int16_t x, int16_t y) __asm__("__wrap_lineto");
void wrap_lineto(int16_t x, int16_t y) {
    ++calls().lineto;
    if (seams::faults().lineto) return seams::faults().lineto(real_lineto, x, y);
    real_lineto(x, y);
}

int16_t real_fill_from(int16_t x, int16_t y, int16_t stop) __asm__("__real_fill_from");
int16_t wrap_fill_from(int16_t x, int16_t y, int16_t stop) __asm__("__wrap_fill_from");
int16_t wrap_fill_from(int16_t x, int16_t y, int16_t stop) {
    ++calls().fill_from;
    return real_fill_from(x, y, stop);
}

void real_draw_text(int16_t x, int16_t y, const char* text) __asm__("__real_draw_text");
void wrap_draw_text(int16_t x, int16_t y, const char* text) __asm__("__wrap_draw_text");
void wrap_draw_text(int16_t x, int16_t y, const char* text) {
    ++calls().draw_text;
    real_draw_text(x, y, text);
}
