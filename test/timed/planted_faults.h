// Planted faults: each wraps one drawing call (through the test seams) so
// that it goes wrong in one way in the timed test that times it, and in no
// other. The pixel proof's tests run them on the timed tests and on whole
// runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/draw/graphics.h"
#include "platform/draw/screen_mode.h"
#include "screens/panels.h"
#include "seams.h"
#include "timed/timed_tests.h"
#include "trace_names.h"

namespace planted_faults {

// The interior of a panel of the mode in force.
inline Rect panel_now(const char* name) { return test_screen_panels(capture_screen_mode()).panel(name).inside; }

struct Fault {
    const char* what;
    TestIndex test;  // the one test whose cell it makes unverified
    std::function<void()> plant;
};

// Which way a line runs, one pixel at a time.
inline int16_t toward(int16_t from, int16_t to) {
    return static_cast<int16_t>(to > from ? to - 1 : to < from ? to + 1 : to);
}

inline const Fault faults[] = {
    {"a filled ellipse with one pixel of a wrong colour", test_ellipse,
     [] {
         seams::faults().ellipse = [](seams::RectangleCall real, int16_t c, int16_t x1, int16_t y1, int16_t x2,
                                      int16_t y2) {
             const int16_t r = real(c, x1, y1, x2, y2);
             if (x1 == 0 && y1 == 0) {
                 const int16_t colour = get_colour();
                 set_colour(static_cast<int16_t>(colour + 1));
                 setpixel(static_cast<int16_t>(x2 / 2), static_cast<int16_t>(y2 / 2));
                 set_colour(colour);
             }
             return r;
         };
     }},
    {"a rectangle one row short", test_rectfill,
     [] {
         seams::faults().rectangle = [](seams::RectangleCall real, int16_t c, int16_t x1, int16_t y1, int16_t x2,
                                        int16_t y2) { return real(c, x1, y1, x2, static_cast<int16_t>(y2 - 1)); };
     }},
    {"a putimage one pixel off its position", test_putimage,
     [] {
         // The pattern's puts only, known by their width, eight pixels more
         // than the panel's (the get/put strip's buffers may take the
         // pattern's freed memory).
         seams::faults().putimage = [](seams::PutimageCall real, int16_t x, int16_t y, const uint8_t* image,
                                       int16_t action) {
             const int32_t width = panel_now("putimage").width() + 8;
             const bool wrong = (image[0] | image[1] << 8) == width;
             real(static_cast<int16_t>(x + (wrong ? 1 : 0)), y, image, action);
         };
     }},
    {"a line one pixel short", test_lineto,
     [] {
         seams::faults().lineto = [](seams::LinetoCall real, int16_t x, int16_t y) {
             const int16_t px = gfx::state.pen_x, py = gfx::state.pen_y;
             real(toward(px, x), toward(py, y));
             move_pen(x, y);
         };
     }},
    {"a setpixel row that misses its last pixel", test_setpixel,
     [] {
         // The top row's last pixel keeps the colour of the fill that opens
         // the batch, as if its setpixel had not been made: the fill's colour
         // is taken from its rectangle call, the pixel put back at the clock
         // reading after the burst. (The batch's very last pixel would not
         // do: with one batch a burst, the fill is in that pixel's own colour.)
         auto fill = std::make_shared<int>(-1);
         seams::faults().rectangle = [fill](seams::RectangleCall real, int16_t c, int16_t x1, int16_t y1, int16_t x2,
                                            int16_t y2) {
             const Rect panel = panel_now("setpixel");
             if (x1 == panel.left && y1 == panel.top && x2 == panel.right && y2 == panel.bottom) *fill = get_colour();
             return real(c, x1, y1, x2, y2);
         };
         seams::on_clock_reading([fill] {
             if (*fill < 0) return;
             const Rect panel = panel_now("setpixel");
             const int16_t colour = set_colour(static_cast<int16_t>(*fill));
             setpixel(static_cast<int16_t>(panel.right), static_cast<int16_t>(panel.top));
             set_colour(colour);
             *fill = -1;
         });
     }},
};

}  // namespace planted_faults
