// The test screen built before the tests of every mode cycle.
#pragma once

#include <cstdint>

#include "platform/draw/screen_mode.h"
#include "platform/runtime/image_memory.h"

// Shows the opening screen first when asked (the first cycle of a run), then
// draws the test screen; returns the grabbed pattern image that the putimage
// test copies. Waits only when the ending delay is not 0.
ImageBuffer build_test_screen(const ScreenMode& mode, int32_t ending_delay, bool show_opening);

// The bevelled frame of one panel over its outer rectangle.
void draw_panel_frame(int32_t left, int32_t top, int32_t right, int32_t bottom);
