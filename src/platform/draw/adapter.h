// Inside the platform: what the run-time, the displays' users and the tests
// read of the adapter (the mode in force, its framebuffer and its palette),
// and the handover of the screen to the display.
#pragma once

#include <cstdint>

namespace gfx {

struct ModeDescription {
    int16_t mode;
    int16_t width;
    int16_t height;
    int16_t text_columns;
    int16_t text_rows;
    int16_t colours;
    int16_t bits_per_pixel;
};

// The graphics modes of our adapter, or null for any other number.
const ModeDescription* find_mode(int16_t mode);

// The mode in force: a graphics mode, or null in the start-up text mode.
const ModeDescription* current_mode();

// Bytes from the start of one framebuffer row to the next for a mode this
// wide: whole cache lines, an odd number of them. A pitch that is a multiple
// of the L1 cache's set span (4096 bytes: 1024 x 768 had one) puts a column's
// pixels into a few of its 64 sets, and a vertical line then missed the cache
// on nearly every pixel (5 x the cost per pixel of 800 x 600); an odd number
// of lines walks a column through every set of any power-of-two cache.
constexpr int32_t row_pitch(int32_t width) {
    constexpr int32_t line = 64;
    const int32_t lines = (width + line - 1) / line;
    return (lines | 1) * line;
}

// The row pitch of the framebuffer in force, 0 in text mode: everything that
// reads or copies the framebuffer goes by it.
int32_t pitch();

// 256 entries, 0x00RRGGBB, loaded with every graphics mode.
const uint32_t* palette();

// Hands the display the run's status and a copy of the screen, at most once
// in the display's frame interval (force: now). Nothing in text mode.
void present_screen(bool force = false);

// Every framebuffer starts on this boundary, whatever the display, so that a
// rate does not depend on where the memory happened to land.
constexpr uintptr_t framebuffer_alignment = 4096;

// The start-up text mode, the drawing state at its defaults, no framebuffer;
// the display is not told (tests that run many programs in one process).
void reset_adapter();

}  // namespace gfx
