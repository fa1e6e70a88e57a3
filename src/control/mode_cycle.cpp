// One video mode during one pass: capture the mode, build the test screen, run
// the six tests, back to text mode, then the log line and the console report.
#include "mode_cycle.h"

#include "graphics.h"
#include "mode_layout.h"
#include "results_log.h"
#include "runtime.h"
#include "shared.h"
#include "test_screen.h"
#include "timed_tests.h"

namespace {

void print_report() {
    const ModeInfo& m = layout.mode_config;
    console_print("\nPixels %d x %d x %d Colors %d bits/pixel\n\n", m.pixels_across, m.pixels_down, m.colours,
                  m.bits_per_pixel);
    static const char* const formats[test_count] = {
        "Putimage       %8.3f seconds %8.3fM pixels/second \n",
        "Ellipse        %8.3f seconds %8.3fM pixels/second \n",
        "Rectangle Fill %8.3f seconds %8.3fM pixels/second \n",
        "Set Pixel      %8.3f seconds %8.3fM pixels/second \n",
        "Draw Line      %8.3f seconds %8.3fM pixels/second \n",
        "Get/Put Image  %8.3f seconds %8.3fM pixels/second \n",
    };
    for (int i = 0; i < test_count; ++i)
        console_print(formats[i], test_results[i].seconds, test_results[i].mpixels_per_second);
}

}  // namespace

void run_mode_cycle() {
    capture_mode();
    working_ending_delay = run_settings.ending_delay;

    build_test_screen();
    run_putimage_test();
    run_ellipse_test();
    run_rectfill_test();
    run_setpixel_test();
    run_lineto_test();
    run_getput_test();

    set_colour(static_cast<int16_t>(layout.saved_colour));
    select_mode(mode_text_startup);
    set_text_size(static_cast<int16_t>(layout.text_height), static_cast<int16_t>(layout.text_width));

    write_log_line();
    print_report();

    if (run_settings.ending_delay < 0) {
        console_print("\nPress any key (Pause for key input mode only)\n");
        wait_key();
    }
}
