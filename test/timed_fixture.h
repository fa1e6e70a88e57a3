// Sets a mode up the way the driver and the mode cycle do, on the virtual clock,
// for the tests of the timed tests and the end of pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics.h"
#include "mode_layout.h"
#include "runtime.h"
#include "seams.h"
#include "shared.h"
#include "test_screen.h"
#include "timed_loop.h"
#include "timed_tests.h"

namespace timed_fixture {

// 300 ms per clock reading: one run second takes four bursts, t = 0.3 .. 1.2.
constexpr uint32_t clock_step_ms = 300;
constexpr int32_t bursts_per_second = 4;

// The presets the driver writes per resolution.
inline void write_presets(int32_t width, bool colours256) {
    struct Presets {
        int32_t putimage, ellipse, rectfill, setpixel, lineto, getput;
    };
    Presets p{5, 50, 3, 4, 50, 2};
    if (width == 800) p = {2, 33, 2, 2, 50, 1};
    if (width == 1024) p = {1, 35, 1, 1, 50, 1};
    layout.batch_putimage = p.putimage;
    layout.batch_ellipse = p.ellipse;
    layout.batch_rectfill = p.rectfill;
    layout.batch_setpixel = p.setpixel;
    layout.batch_lineto = p.lineto;
    layout.batch_getput = p.getput;
    layout.colours256_mode = colours256 ? 1 : 0;
}

// A fresh run in this mode: presets, select_mode, the cycle's capture, and
// the test screen (the opening screen counted as shown).
inline void enter_mode(int16_t mode, int32_t ending_delay = 0) {
    seams::reset();
    reset_run_state();
    seams::use_virtual_clock(clock_step_ms);
    seams::capture_console();
    seams::script_keys({});  // every key wait gets 13 at once
    run_settings.run_seconds = 1;
    run_settings.ending_delay = ending_delay;

    const bool colours256 = mode != mode_640x480x16 && mode != mode_800x600x16 && mode != mode_1024x768x16;
    const int32_t width = mode == mode_800x600x16 || mode == mode_800x600x256     ? 800
                          : mode == mode_1024x768x16 || mode == mode_1024x768x256 ? 1024
                                                                                  : 640;
    write_presets(width, colours256);
    ASSERT_NE(select_mode(mode), 0);

    capture_mode();
    working_ending_delay = run_settings.ending_delay;
    layout.opening_shown = 1;

    // The screen build waits only when the ending delay is not 0; keep those
    // waits out of what the tests look at.
    const int32_t saved_delay = run_settings.ending_delay;
    run_settings.ending_delay = 0;
    build_test_screen();
    run_settings.ending_delay = saved_delay;
    seams::calls() = seams::Calls{};
}

// The tests in running order up to, not including, `test`.
inline void run_tests_before(TestIndex test) {
    void (*const tests[])() = {run_putimage_test, run_ellipse_test, run_rectfill_test,
                               run_setpixel_test, run_lineto_test};
    for (int i = 0; i < test && i < 5; ++i) tests[i]();
}

// The rows [top, bottom] of columns [left, right] of the screen.
inline std::vector<uint8_t> screen_area(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<uint8_t> area;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) area.push_back(seams::pixel(x, y));
    return area;
}

inline std::vector<uint8_t> whole_screen() {
    return screen_area(0, 0, seams::screen_width() - 1, seams::screen_height() - 1);
}

}  // namespace timed_fixture
