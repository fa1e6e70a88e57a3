// The test screen built before the tests of every mode cycle.
#pragma once

#include <cstdint>

void build_test_screen();

// The bevelled frame of one panel over its outer rectangle.
void draw_panel_frame(int32_t left, int32_t top, int32_t right, int32_t bottom);
