// The health warning and title page that open the first mode cycle of a run.
#include "screens/opening_screen.h"

#include "edition.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/clock.h"
#include "screens/panels.h"

namespace {

// One title-page line and how far it stands below the line before it.
struct TitleLine {
    enum Step { first, two_title_heights, text_height } step;
    const char* text;
};

}  // namespace

void show_opening_screen(const ScreenMode& mode, int32_t ending_delay) {
    const int32_t W = mode.width, H = mode.height;
    const int32_t th = mode.text_height, tw = mode.text_width;

    set_text_size(static_cast<int16_t>(2 * th), static_cast<int16_t>(2 * tw));
    set_colour(7);
    rectangle(draw_filled, 0, 0, static_cast<int16_t>(W - 1), static_cast<int16_t>(H - 1));

    // The warning stands in the lower half, below the title page.
    int32_t x = W / 2 - 14 * tw;
    int32_t y = H / 2 + 2 * th;
    set_colour(4);
    bold_text(x, y, "HEALTH WARNING", 4);
    set_text_size(static_cast<int16_t>(th), static_cast<int16_t>(tw));
    y += (5 * th) / 2;
    bold_text(x, y, "    These tests include", 3);
    y += th;
    bold_text(x, y, "flashing repetitive patterns", 3);
    y += 2 * th;
    set_colour(1);
    bold_text(x, y, " Tests start in 20 seconds", 2);

    const int32_t title_w = title_width_for(W, tw);
    const int32_t title_h = title_height_for(W, th);
    set_text_size(static_cast<int16_t>(title_h), static_cast<int16_t>(title_w));

    const TitleLine lines[] = {
        {TitleLine::first, "PIXTIMER Watcom DOS Video Function Timing Test "},
        {TitleLine::two_title_heights, attribution_text},
        {TitleLine::two_title_heights, "Functions putimage, ellipse, rectangle (fill),"},
        // The body steps by the full text height although it is drawn in the
        // title size, which leaves a small gap between its lines below 800.
        {TitleLine::text_height, "setpixel, lineto and get/put image are timed"},
        {TitleLine::text_height, "at 16 and/or 256 colors. Default screen size is "},
        {TitleLine::text_height, "640 x 480 but larger ones can be defined. Enter"},
        {TitleLine::text_height, "PIXTIMER H for help. Results are calculated in"},
        {TitleLine::text_height, "Millions of Pixels per Second and saved in log"},
        {TitleLine::text_height, "file VideoLOG.txt (default name)."},
    };
    x = W / 2 - 23 * title_w;
    y = title_h;
    set_colour(1);
    for (const TitleLine& line : lines) {
        if (line.step == TitleLine::two_title_heights) y += 2 * title_h;
        if (line.step == TitleLine::text_height) y += th;
        bold_text(x, y, line.text, 2);
    }

    if (ending_delay != 0) sleep_seconds(20);

    set_text_size(static_cast<int16_t>(th), static_cast<int16_t>(tw));
    set_colour(0);
    rectangle(draw_filled, 0, 0, static_cast<int16_t>(W - 1), static_cast<int16_t>(H - 1));
}
