// The shared mode record and the test-screen geometry that the screens and
// the tests compute from it.
#include "mode_layout.h"

ModeLayout layout;

// Every panel function reads these fields through frame(), so their results are valid only after
// this has run for the current mode.
void capture_mode() {
    mode_info(&layout.mode_config);
    layout.screen_width = layout.mode_config.pixels_across;
    layout.screen_height = layout.mode_config.pixels_down;
    layout.colour_count = layout.mode_config.colours;
    layout.saved_colour = get_colour();
    TextSettings text{};
    get_text_settings(&text);
    layout.text_height = text.height;
    layout.text_width = text.width;
}

// Multiplying before dividing keeps the precision: tw = 8 gives 16 at W = 640 and 25 at W = 1024.
int32_t panel_margin(int32_t W, int32_t tw) { return (2 * tw * W) / 640; }

int32_t lower_panels_bottom(int32_t H, int32_t th, int32_t m) { return H - 2 * th - m; }

// H = 480 gives (120 - 16) / 8 = 13.
int32_t ellipse_cell_size(int32_t H) { return (H / 4 - 16) / 8; }

namespace {

// The current layout's W, H, th, tw and the values every panel builds on.
struct Frame {
    int32_t W, H, th, tw, m, Y, n;
};

Frame frame() {
    Frame f{};
    f.W = layout.screen_width;
    f.H = layout.screen_height;
    f.th = layout.text_height;
    f.tw = layout.text_width;
    f.m = panel_margin(f.W, f.tw);
    // Needs f.m, so the margin has to be set first.
    f.Y = lower_panels_bottom(f.H, f.th, f.m);
    f.n = ellipse_cell_size(f.H);
    return f;
}

}  // namespace

// Fourteen character widths, centred. The bottom is measured from the top of the screen, not from
// the margin.
PanelRect title_panel() {
    const Frame f = frame();
    return {f.W / 2 - 7 * f.tw, f.m, f.W / 2 + 7 * f.tw, 6 * f.th};
}

PanelRect putimage_panel() {
    const Frame f = frame();
    return {f.m, f.m, f.m + f.W / 4, f.m + f.H / 4};
}

// Mirrors putimage_panel: with W = 640 and a margin of 16 they span 464 to 624 and 16 to 176.
PanelRect setpixel_panel() {
    const Frame f = frame();
    return {f.W - f.m - f.W / 4, f.m, f.W - f.m, f.m + f.H / 4};
}

PanelRect rectfill_panel() {
    const Frame f = frame();
    return {f.m, f.Y - f.H / 4, f.m + f.W / 4, f.Y};
}

PanelRect lineto_panel() {
    const Frame f = frame();
    return {f.W - f.m - f.W / 4, f.Y - f.H / 4, f.W - f.m, f.Y};
}

// Ten cells by eight, plus 24 pixels each way. The width is split around the centre, while the
// height is all taken upwards from Y.
PanelRect ellipse_panel() {
    const Frame f = frame();
    return {f.W / 2 - (10 * f.n) / 2 - 12, f.Y - 8 * f.n - 24, f.W / 2 + (10 * f.n) / 2 + 12, f.Y};
}

// Fills the height between the upper and lower panels, leaving two and a half text heights above
// and one below.
PanelRect banner_panel() {
    const Frame f = frame();
    return {f.m, f.m + f.H / 4 + (5 * f.th) / 2, f.W - f.m, f.Y - f.H / 4 - f.th};
}

// Below 800 pixels tw = 8 becomes 6.
int32_t title_width_for(int32_t W, int32_t tw) { return W >= 800 ? tw : 3 * tw / 4; }

int32_t title_height_for(int32_t W, int32_t th) { return W >= 800 ? th : 3 * th / 4; }
