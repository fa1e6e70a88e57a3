// The test screen built before the tests of every mode cycle: the pattern image,
// the framed panels, the size captions, the banner animation and its stripes.
#include "test_screen.h"

#include <cstdio>

#include "graphics.h"
#include "mode_layout.h"
#include "opening_screen.h"
#include "runtime.h"
#include "shared.h"

namespace {

void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    rectangle(draw_filled, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
              static_cast<int16_t>(y2));
}

void fill_rect(const PanelRect& r) { fill_rect(r.left, r.top, r.right, r.bottom); }

void frame_panel(const PanelRect& r) { draw_panel_frame(r.left, r.top, r.right, r.bottom); }

// Growing "EEEE" strings in every colour, clipped to the top-left corner, then
// grabbed as the image that the putimage test copies.
void draw_and_grab_pattern(int32_t W, int32_t H) {
    const int32_t right = W / 4 - 20, bottom = H / 4 - 20;
    set_view(0, 0, static_cast<int16_t>(right), static_cast<int16_t>(bottom));
    int32_t j = 0;
    for (int32_t i = 20; i < W / 4; ++i) {
        set_colour(static_cast<int16_t>(j));
        set_text_size(static_cast<int16_t>(i), static_cast<int16_t>((3 * i) / 2));
        draw_text(static_cast<int16_t>(i - 20), static_cast<int16_t>(i - 20), "EEEE");
        // Runs 0 .. colour_count inclusive; set_colour masks the last to 0.
        if (++j > layout.colour_count) j = 0;
    }

    layout.image_buffer =
        allocate_image(image_bytes(0, 0, static_cast<int16_t>(right), static_cast<int16_t>(bottom)));
    if (!layout.image_buffer) leave_graphics_and_fail("Can't allocate memory 1\n");
    grab_image(0, 0, static_cast<int16_t>(right), static_cast<int16_t>(bottom), layout.image_buffer.get());
}

// The mode's size and colour count, each thickened by drawing it one row
// above and below as well.
void draw_size_captions(int32_t W, int32_t H, int32_t th, int32_t tw, int32_t m) {
    const int32_t x = W / 2 - 5 * tw;
    int32_t y = m + 12 + (3 * th) / 4;
    layout.caption_colour = 1;
    set_colour(static_cast<int16_t>(layout.caption_colour));
    set_text_size(static_cast<int16_t>(th), static_cast<int16_t>(tw));
    auto thick = [x](int32_t at_y) {
        for (int32_t dy : {0, 1, -1})
            draw_text(static_cast<int16_t>(x), static_cast<int16_t>(at_y + dy), layout.text_buffer);
    };
    std::snprintf(layout.text_buffer, sizeof layout.text_buffer, "%d x %d", W, H);
    thick(y);
    std::snprintf(layout.text_buffer, sizeof layout.text_buffer, "%d Colors", layout.colour_count);
    y += th;
    thick(y);
}

// Title and attribution alternate on the banner while the background around
// the panels flashes through colours 0 to 5.
void animate_banner(int32_t th, int32_t tw) {
    const int32_t L = layout.banner_left, T = layout.banner_top;
    const int32_t R = layout.banner_right, B = layout.banner_bottom;
    layout.title_text_height = th - 2;
    set_text_size(static_cast<int16_t>(th - 2), static_cast<int16_t>(tw));
    const int32_t ty = T + (B - T) / 2 - (th - 2) / 2;
    const int32_t tx = L + (R - L) / 2 - 14 * tw;

    auto flash = [](int32_t colour) {
        set_colour(static_cast<int16_t>(colour));
        fill_from(1, 1, -1);
        if (run_settings.ending_delay != 0) delay_ms(800);
    };
    for (int32_t r = 0; r <= 4; r += 2) {
        set_colour(15);
        fill_rect(L, T, R, B);
        std::snprintf(layout.text_buffer, sizeof layout.text_buffer, "%s", banner_title_text);
        set_colour(2);
        bold_text(tx - 4 * tw, ty - 1, layout.text_buffer, 3);
        flash(r);

        set_colour(15);
        fill_rect(L, T, R, B);
        std::snprintf(layout.text_buffer, sizeof layout.text_buffer, "%s", attribution_text);
        set_colour(4);
        bold_text(tx, ty - 1, layout.text_buffer, 3);
        flash(r + 1);
    }
}

// Vertical stripes in colours 0, 1, 2, ... across the banner interior; each
// reaches the right edge and the next starts one step further on.
void draw_banner_stripes() {
    const int32_t L = layout.banner_left, T = layout.banner_top;
    const int32_t R = layout.banner_right, B = layout.banner_bottom;
    set_colour(2);
    fill_rect(L, T, R, B);
    const int32_t step = (R - L) / layout.colour_count + 1;
    int32_t j = 0;
    for (int32_t x = L; x < R; x += step) {
        set_colour(static_cast<int16_t>(j));
        fill_rect(x, T, R, B);
        if (++j > layout.colour_count) j = 0;
    }
}

}  // namespace

void draw_panel_frame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Filled rectangles inside each other: eleven one-pixel bands 6, 8, 7, ...
    // from the edge inward, light grey from 11 pixels in.
    for (int32_t k = 0; k <= 9; k += 3) {
        set_colour(6);
        fill_rect(left + k, top + k, right - k, bottom - k);
        set_colour(8);
        fill_rect(left + k + 1, top + k + 1, right - k - 1, bottom - k - 1);
        set_colour(7);
        fill_rect(left + k + 2, top + k + 2, right - k - 2, bottom - k - 2);
    }
}

void build_test_screen() {
    if (layout.opening_shown == 0) show_opening_screen();

    const int32_t W = layout.screen_width, H = layout.screen_height;
    const int32_t th = layout.text_height, tw = layout.text_width;

    draw_and_grab_pattern(W, H);

    set_view(0, 0, static_cast<int16_t>(W - 1), static_cast<int16_t>(H - 1));
    set_colour(9);
    fill_rect(0, 0, W - 1, H - 1);

    const int32_t m = panel_margin(W, tw);
    layout.panel_margin_x = m;
    layout.panel_margin_y = m;

    const PanelRect title = title_panel();
    frame_panel(title);
    set_colour(15);
    fill_rect(title.inset(14));
    draw_size_captions(W, H, th, tw, m);

    frame_panel(putimage_panel());
    frame_panel(rectfill_panel());
    frame_panel(setpixel_panel());
    frame_panel(lineto_panel());
    layout.ellipse_cell = ellipse_cell_size(H);
    layout.ellipse_columns = 10;
    frame_panel(ellipse_panel());
    const PanelRect banner = banner_panel();
    frame_panel(banner);

    const PanelRect interior = banner.inset(14);
    layout.banner_left = interior.left;
    layout.banner_top = interior.top;
    layout.banner_right = interior.right;
    layout.banner_bottom = interior.bottom;

    animate_banner(th, tw);

    set_colour(8);
    fill_from(1, 1, -1);
    set_text_size(static_cast<int16_t>(th), static_cast<int16_t>(tw));

    draw_banner_stripes();
}
