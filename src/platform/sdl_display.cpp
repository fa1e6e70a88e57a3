// The SDL2 window display (not yet written: never available).
#include "display.h"

bool sdl_display_available() { return false; }
std::unique_ptr<Display> make_sdl_display() { return nullptr; }
