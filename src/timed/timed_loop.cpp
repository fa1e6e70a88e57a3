// The label and result texts, the rate, the random colour table.
#include "timed/timed_loop.h"

#include <cstdio>

#include "platform/draw/graphics.h"

// Places and draws the panel captions, turns a finished loop's counts into a rate, and fills the
// colour table. run_timed_loop must have stored seconds and batches before finish_test divides by
// them. Panel tests pass the label's y on, so the result lands one text line lower.
double seconds_clock() { return static_cast<double>(clock_ms()) * 0.001; }

// Integer division: a text height of 24 puts the caption 12 + 3 = 15 pixels below the edge.
int32_t caption_y(const TimedCycle& cycle, int32_t bottom) { return bottom + 12 + cycle.mode.text_height / 8; }

void draw_caption(const TimedCycle& cycle, int32_t x, int32_t y, const char* text) {
    set_colour(caption_colour);
    set_text_size(static_cast<int16_t>(cycle.mode.text_height), static_cast<int16_t>(cycle.mode.text_width));
    draw_text(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
    draw_text(static_cast<int16_t>(x + 1), static_cast<int16_t>(y), text);
}

void draw_label(const TimedCycle& cycle, int32_t left, int32_t y, const char* label) {
    draw_caption(cycle, left + cycle.caption_offset, y, label);
}

std::string format_rate(double mpixels_per_second, TestIndex test) {
    char text[50];
    std::snprintf(text, sizeof text, timed_tests[test].rate_format, mpixels_per_second);
    return text;
}

void finish_test(TimedCycle& cycle, TestIndex test, double counted_pixels, int32_t x, int32_t y) {
    TestResult& result = cycle.results[test];
    result.mpixels_per_second = counted_pixels / result.seconds * 0.000001;
    // Zero batches give 0 instead of a division by zero.
    result.pixels_per_batch = result.batches_done > 0 ? counted_pixels / static_cast<double>(result.batches_done) : 0.0;
    const std::string text = format_rate(result.mpixels_per_second, test);
    // Leaves the full-screen viewport that the lineto test relies on.
    set_full_view(cycle.mode);
    draw_caption(cycle, x, y, text.c_str());
}

void finish_panel_test(TimedCycle& cycle, TestIndex test, double counted_pixels, int32_t left, int32_t label_y) {
    finish_test(cycle, test, counted_pixels, left + cycle.caption_offset, label_y + cycle.mode.text_height);
}

void fill_random_colours(TimedCycle& cycle) {
    // The factor is 1/32768 and the cast truncates: a draw of 16384 with 16 colours gives entry 8.
    for (int32_t& entry : cycle.random_colours)
        entry = static_cast<int32_t>(random15() * 0.000030517578125 * cycle.mode.colour_count);
}
