// The geometry of the test screen: the margin, the seven framed panels and the
// ellipse grid, computed from the mode's size and default text size. The test
// screen and the timed tests work from the same numbers.
#pragma once

#include <cstdint>

#include "platform/draw/screen_mode.h"

// W, H, th, tw: the mode's size and default text size. Every division
// truncates; a product inside a division is formed first.
int32_t panel_margin(int32_t W, int32_t tw);                    // (2 x tw x W) / 640
int32_t lower_panels_bottom(int32_t H, int32_t th, int32_t m);  // H - 2 x th - m
int32_t ellipse_cell_size(int32_t H);                           // (H / 4 - 16) / 8

// Title text size on the title page: tw and th from 800 pixels across, three
// quarters below.
int32_t title_width_for(int32_t W, int32_t tw);
int32_t title_height_for(int32_t W, int32_t th);

struct TestScreenPanels {
    int32_t margin = 0;            // m: from the side edges, the top, and the bottom with 2 x th
    int32_t lower_bottom = 0;      // Y: bottom edge of the three lower panels
    int32_t ellipse_cell = 0;      // n: side of one cell of the ellipse grid
    int32_t ellipse_columns = 10;  // the grid has 8 rows

    // Outer rectangles; the frame takes their outermost pixels.
    Rect title, putimage, setpixel, rectfill, lineto, ellipse, banner;

    // What each test draws in: the outer rectangle inset by 14 (12 for the
    // ellipse grid, the 10 by 8 grid of n by n cells).
    static constexpr int32_t interior_inset = 14;
    static constexpr int32_t ellipse_inset = 12;
    Rect interior(const Rect& panel) const { return panel.inset(interior_inset); }
    Rect ellipse_grid() const { return ellipse.inset(ellipse_inset); }
};

TestScreenPanels test_screen_panels(const ScreenMode& mode);
