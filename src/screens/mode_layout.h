// The one record through which the driver, the mode cycle, the screens and the
// timed tests share the current mode, and the test-screen geometry that all of
// them compute the same way.
#pragma once

#include <cstdint>

#include "graphics.h"
#include "runtime.h"

struct ModeLayout {
    // The mode, captured by the mode cycle right after it is set.
    ModeInfo mode_config{};
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    int32_t colour_count = 0;
    int32_t saved_colour = 0;
    int32_t text_height = 0;
    int32_t text_width = 0;

    // Presets, written by the driver before each select_mode.
    int32_t batch_putimage = 0;
    int32_t batch_ellipse = 0;
    int32_t batch_rectfill = 0;
    int32_t batch_setpixel = 0;
    int32_t batch_lineto = 0;
    int32_t batch_getput = 0;
    int32_t colours256_mode = 0;

    // Run state: the opening screen is shown in the first cycle only.
    int32_t opening_shown = 0;

    // Test-screen geometry and resources, written by the screens.
    int32_t title_text_width = 0;
    int32_t title_text_height = 0;
    int32_t panel_margin_x = 0;
    int32_t panel_margin_y = 0;
    int32_t ellipse_cell = 0;
    int32_t ellipse_columns = 0;
    int32_t banner_left = 0;
    int32_t banner_top = 0;
    int32_t banner_right = 0;
    int32_t banner_bottom = 0;
    ImageBuffer image_buffer;
    int32_t caption_colour = 0;
    char text_buffer[50] = {};

    // Worked out by the putimage test for the tests after it.
    int32_t caption_offset = 0;
    int32_t random_colours[512] = {};
};

extern ModeLayout layout;

// Captures the mode just set, as the mode cycle does before anything is drawn:
// mode_config, the size, the colour count, the drawing colour (saved_colour)
// and the default text size.
void capture_mode();

// An inclusive screen rectangle.
struct PanelRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    PanelRect inset(int32_t by) const { return {left + by, top + by, right - by, bottom - by}; }
    bool operator==(const PanelRect&) const = default;
};

// Geometry from W, H, th and tw; every division truncates.
int32_t panel_margin(int32_t W, int32_t tw);                    // (2 x tw x W) / 640
int32_t lower_panels_bottom(int32_t H, int32_t th, int32_t m);  // H - 2 x th - m
int32_t ellipse_cell_size(int32_t H);                           // (H / 4 - 16) / 8

// The outer rectangles of the seven framed panels of the current layout
// (screen_width, screen_height, text_height, text_width).
PanelRect title_panel();
PanelRect putimage_panel();
PanelRect setpixel_panel();
PanelRect rectfill_panel();
PanelRect lineto_panel();
PanelRect ellipse_panel();
PanelRect banner_panel();

// Title text size: tw and th from 800 pixels across, three quarters below.
int32_t title_width_for(int32_t W, int32_t tw);
int32_t title_height_for(int32_t W, int32_t th);
