// Sets a mode up the way the driver and the mode cycle do, on the virtual clock,
// for the tests of the timed tests and the end of pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "control/mode_cycle.h"
#include "platform/display/display.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/exit.h"
#include "screens/timing_screen.h"
#include "seams.h"
#include "timed/timed_loop.h"
#include "timed/timed_tests.h"
#include "trace_names.h"

namespace timed_fixture {

// 300 ms per clock reading: one run second takes four bursts, t = 0.3 .. 1.2.
constexpr uint32_t clock_step_ms = 300;
constexpr int32_t bursts_per_second = 4;

inline bool is_256_colour(int16_t mode) {
    return mode != mode_640x480x16 && mode != mode_800x600x16 && mode != mode_1024x768x16;
}

// A fresh run in this mode: the driver's presets for its resolution, one run
// second, select_mode, the cycle's capture and the test screen (the opening
// screen counted as shown).
inline TimedCycle enter_mode(int16_t mode, int32_t ending_delay = 0, std::unique_ptr<Display> display = nullptr) {
    seams::reset();
    if (display) seams::use_display(std::move(display));
    seams::use_virtual_clock(clock_step_ms);
    seams::capture_console();
    seams::script_keys({});  // every key wait gets 13 at once
    EXPECT_NE(select_mode(mode), 0);

    RunSettings settings;
    settings.run_seconds = 1;
    settings.ending_delay = ending_delay;
    const ScreenMode screen = capture_screen_mode();
    TimedCycle cycle = timed_cycle(screen, settings, {batch_presets(screen.width), is_256_colour(mode)});
    // The screen build waits only when the ending delay is not 0; keep those
    // waits out of what the tests look at.
    cycle.pattern = build_test_screen(screen, 0, false);
    seams::calls() = seams::Calls{};
    return cycle;
}

// The tests in running order up to, not including, `test`, as the mode
// cycle runs them.
inline void run_tests_before(TimedCycle& cycle, TestIndex test) {
    for (int i = 0; i < test; ++i) run_timed_test(cycle, static_cast<TestIndex>(i));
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

// True when the screen already shows this text at (x, y) in this colour and
// the current text size, drawn `copies` times one pixel apart: drawing it
// again over the whole screen changes no pixel.
inline bool shows_text(int32_t x, int32_t y, const char* text, uint8_t colour, int32_t copies) {
    const std::vector<uint8_t> before = whole_screen();
    const int16_t previous = set_colour(colour);
    set_view(0, 0, static_cast<int16_t>(seams::screen_width() - 1), static_cast<int16_t>(seams::screen_height() - 1));
    bold_text(x, y, text, copies);
    set_colour(previous);
    return whole_screen() == before;
}

}  // namespace timed_fixture
