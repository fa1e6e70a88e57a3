#include "opening_screen.h"

#include "mode_layout.h"

void show_opening_screen() { layout.opening_shown = 1; }
