// The health warning and title page, shown once per run, before the first
// test screen.
#pragma once

#include <cstdint>

#include "platform/draw/screen_mode.h"

// Waits 20 seconds (without reading a key) unless the ending delay is 0, and
// leaves the screen black at the mode's text size.
void show_opening_screen(const ScreenMode& mode, int32_t ending_delay);
