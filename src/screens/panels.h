// The geometry of the test screen: the margin, the seven framed panels and the
// ellipse grid, computed from the mode's size and default text size. The test
// screen and the timed tests work from the same numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string_view>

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

// A framed panel of the test screen, known by the name of the timed test
// that draws in it ("banner": the get/put strip, the banner texts and the
// end of pass).
struct Panel {
    const char* name;
    Rect outer;   // the frame takes its outermost pixels
    Rect inside;  // what its test draws in: the outer rectangle inset by 14,
                  // by 12 for the ellipse grid (the 10 by 8 grid of n by n cells)
};

// The panels besides the title, in the order they are framed.
inline constexpr const char* panel_names[] = {"putimage", "rectfill", "setpixel", "lineto", "ellipse", "banner"};
inline constexpr size_t panel_count = std::size(panel_names);

// The place of the panel of this name in panel_names; asked in a constant
// expression, a name that is not there does not compile.
constexpr size_t panel_index(std::string_view name) {
    for (size_t i = 0; i < panel_count; ++i)
        if (name == panel_names[i]) return i;
    throw std::out_of_range("no panel of that name");
}

struct TestScreenPanels {
    int32_t margin = 0;            // m: from the side edges, the top, and the bottom with 2 x th
    int32_t lower_bottom = 0;      // Y: bottom edge of the three lower panels
    int32_t ellipse_cell = 0;      // n: side of one cell of the ellipse grid
    int32_t ellipse_columns = 10;  // the grid has 8 rows
    // How far right of its panel's left edge a test's label and result
    // start, centred by the putimage panel's width: ((R - L) / tw / 2 - 5) x tw.
    int32_t caption_offset = 0;

    Rect title;                               // framed first, its inner area white from 14 pixels in
    std::array<Panel, panel_count> panels{};  // in the order of panel_names

    static constexpr int32_t interior_inset = 14;
    static constexpr int32_t ellipse_inset = 12;
    Rect interior(const Rect& panel) const { return panel.inset(interior_inset); }

    const Panel& panel(std::string_view name) const { return panels[panel_index(name)]; }
};

TestScreenPanels test_screen_panels(const ScreenMode& mode);
