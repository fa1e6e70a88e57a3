// The test-screen geometry.
#include "screens/panels.h"

int32_t panel_margin(int32_t W, int32_t tw) { return (2 * tw * W) / 640; }

int32_t lower_panels_bottom(int32_t H, int32_t th, int32_t m) { return H - 2 * th - m; }

// At H = 480 this is (120 - 16) / 8 = 13, so eight rows take 104 pixels.
int32_t ellipse_cell_size(int32_t H) { return (H / 4 - 16) / 8; }

int32_t title_width_for(int32_t W, int32_t tw) { return W >= 800 ? tw : 3 * tw / 4; }

int32_t title_height_for(int32_t W, int32_t th) { return W >= 800 ? th : 3 * th / 4; }

TestScreenPanels test_screen_panels(const ScreenMode& mode) {
    const int32_t W = mode.width, H = mode.height, th = mode.text_height, tw = mode.text_width;
    TestScreenPanels p;
    const int32_t m = p.margin = panel_margin(W, tw);
    const int32_t Y = p.lower_bottom = lower_panels_bottom(H, th, m);
    const int32_t n = p.ellipse_cell = ellipse_cell_size(H);
    p.title = {W / 2 - 7 * tw, m, W / 2 + 7 * tw, 6 * th};
    // Files each panel under its place in panel_names, so the order of the calls below does not
    // affect the order of framing.
    auto place = [&p](const char* name, const Rect& outer, int32_t inset = TestScreenPanels::interior_inset) {
        p.panels[panel_index(name)] = {name, outer, outer.inset(inset)};
    };
    place("putimage", {m, m, m + W / 4, m + H / 4});
    place("setpixel", {W - m - W / 4, m, W - m, m + H / 4});
    place("rectfill", {m, Y - H / 4, m + W / 4, Y});
    place("lineto", {W - m - W / 4, Y - H / 4, W - m, Y});
    // The 12 pixels added on every side cancel the inset, which leaves exactly 10n by 8n inside:
    // 130 by 104 for n = 13.
    place("ellipse", {W / 2 - (10 * n) / 2 - 12, Y - 8 * n - 24, W / 2 + (10 * n) / 2 + 12, Y},
          TestScreenPanels::ellipse_inset);
    place("banner", {m, m + H / 4 + (5 * th) / 2, W - m, Y - H / 4 - th});
    const Rect putimage = p.panel("putimage").inside;
    // Needs the putimage panel placed first. With W = 640 and tw = 8, 132 / 8 = 16 columns, half
    // less 5 is 3, so 24 pixels; under 10 columns it goes negative.
    p.caption_offset = ((putimage.right - putimage.left) / tw / 2 - 5) * tw;
    return p;
}
