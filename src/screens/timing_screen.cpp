// The test screen built before the tests of every mode cycle: the pattern image,
// the framed panels, the size captions, the banner animation and its stripes.
#include "screens/timing_screen.h"

#include <cstdio>

#include "edition.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/exit.h"
#include "platform/runtime/image_memory.h"
#include "screens/opening_screen.h"
#include "screens/panels.h"

namespace {

// A caption, a result or a banner text is formatted here before it is drawn.
using TextBuffer = char[50];

void frame_panel(const Rect& r) { draw_panel_frame(r.left, r.top, r.right, r.bottom); }

// Growing "EEEE" strings in every colour, clipped to the top-left corner, then
// grabbed as the image that the putimage test copies.
ImageBuffer draw_and_grab_pattern(const ScreenMode& mode) {
    const int32_t W = mode.width, H = mode.height;
    const int16_t right = static_cast<int16_t>(W / 4 - 20), bottom = static_cast<int16_t>(H / 4 - 20);
    set_view(0, 0, right, bottom);
    int32_t j = 0;
    for (int32_t i = 20; i < W / 4; ++i) {
        set_colour(static_cast<int16_t>(j));
        set_text_size(static_cast<int16_t>(i), static_cast<int16_t>((3 * i) / 2));
        draw_text(static_cast<int16_t>(i - 20), static_cast<int16_t>(i - 20), "EEEE");
        // Runs 0 .. colour_count inclusive; set_colour masks the last to 0.
        if (++j > mode.colour_count) j = 0;
    }

    ImageBuffer image = allocate_image(image_bytes(0, 0, right, bottom));
    if (!image) leave_mode_and_fail(mode, "Can't allocate memory 1\n");
    grab_image(0, 0, right, bottom, image.get());
    return image;
}

// The mode's size and colour count, each thickened by drawing it one row
// above and below as well.
void draw_size_captions(const ScreenMode& mode, int32_t m) {
    const int32_t th = mode.text_height, tw = mode.text_width;
    const int32_t x = mode.width / 2 - 5 * tw;
    int32_t y = m + 12 + (3 * th) / 4;
    set_colour(1);
    set_text_size(static_cast<int16_t>(th), static_cast<int16_t>(tw));
    TextBuffer text;
    auto thick = [x, &text](int32_t at_y) {
        for (int32_t dy : {0, 1, -1}) draw_text(static_cast<int16_t>(x), static_cast<int16_t>(at_y + dy), text);
    };
    std::snprintf(text, sizeof text, "%d x %d", mode.width, mode.height);
    thick(y);
    std::snprintf(text, sizeof text, "%d Colors", mode.colour_count);
    y += th;
    thick(y);
}

// Title and attribution alternate on the banner while the background around
// the panels flashes through colours 0 to 5.
void animate_banner(const ScreenMode& mode, const Rect& banner, int32_t ending_delay) {
    const int32_t th = mode.text_height, tw = mode.text_width;
    const int32_t L = banner.left, T = banner.top, R = banner.right, B = banner.bottom;
    set_text_size(static_cast<int16_t>(th - 2), static_cast<int16_t>(tw));
    const int32_t ty = T + (B - T) / 2 - (th - 2) / 2;
    const int32_t tx = L + (R - L) / 2 - 14 * tw;

    auto flash = [ending_delay](int32_t colour) {
        set_colour(static_cast<int16_t>(colour));
        fill_from(1, 1, -1);
        if (ending_delay != 0) delay_ms(800);
    };
    TextBuffer text;
    for (int32_t r = 0; r <= 4; r += 2) {
        set_colour(15);
        fill_rect(banner);
        std::snprintf(text, sizeof text, "%s", banner_title_text);
        set_colour(2);
        bold_text(tx - 4 * tw, ty - 1, text, 3);
        flash(r);

        set_colour(15);
        fill_rect(banner);
        std::snprintf(text, sizeof text, "%s", attribution_text);
        set_colour(4);
        bold_text(tx, ty - 1, text, 3);
        flash(r + 1);
    }
}

// Vertical stripes in colours 0, 1, 2, ... across the banner interior; each
// reaches the right edge and the next starts one step further on.
void draw_banner_stripes(const ScreenMode& mode, const Rect& banner) {
    const int32_t L = banner.left, T = banner.top, R = banner.right, B = banner.bottom;
    set_colour(2);
    fill_rect(banner);
    const int32_t step = (R - L) / mode.colour_count + 1;
    int32_t j = 0;
    for (int32_t x = L; x < R; x += step) {
        set_colour(static_cast<int16_t>(j));
        fill_rect({x, T, R, B});
        if (++j > mode.colour_count) j = 0;
    }
}

}  // namespace

void draw_panel_frame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Filled rectangles inside each other: eleven one-pixel bands 6, 8, 7, ...
    // from the edge inward, light grey from 11 pixels in.
    for (int32_t k = 0; k <= 9; k += 3) {
        set_colour(6);
        fill_rect({left + k, top + k, right - k, bottom - k});
        set_colour(8);
        fill_rect({left + k + 1, top + k + 1, right - k - 1, bottom - k - 1});
        set_colour(7);
        fill_rect({left + k + 2, top + k + 2, right - k - 2, bottom - k - 2});
    }
}

ImageBuffer build_test_screen(const ScreenMode& mode, int32_t ending_delay, bool show_opening) {
    if (show_opening) show_opening_screen(mode, ending_delay);

    ImageBuffer pattern = draw_and_grab_pattern(mode);

    set_full_view(mode);
    set_colour(9);
    fill_rect(mode.screen());

    const TestScreenPanels panels = test_screen_panels(mode);
    frame_panel(panels.title);
    set_colour(15);
    fill_rect(panels.interior(panels.title));
    draw_size_captions(mode, panels.margin);

    for (const Panel& panel : panels.panels) frame_panel(panel.outer);

    const Rect banner = panels.panel("banner").inside;
    animate_banner(mode, banner, ending_delay);

    set_colour(8);
    fill_from(1, 1, -1);
    set_text_size(static_cast<int16_t>(mode.text_height), static_cast<int16_t>(mode.text_width));

    draw_banner_stripes(mode, banner);
    return pattern;
}
