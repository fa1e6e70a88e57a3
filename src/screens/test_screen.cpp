#include "test_screen.h"

#include "mode_layout.h"
#include "opening_screen.h"

void build_test_screen() {
    if (layout.opening_shown == 0) show_opening_screen();
}

void draw_panel_frame(int32_t, int32_t, int32_t, int32_t) {}
