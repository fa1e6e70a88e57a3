// Inside the platform: each part back to its state at program start, for
// programs that run the benchmark many times in one process (the tests).
#pragma once

namespace gfx {
// The start-up text mode, the drawing state at its defaults, no framebuffer;
// the display is not told.
void reset_adapter();
}  // namespace gfx

// random15 back to seed 1.
void reset_random15();

// No scan code of an extended key waiting.
void reset_keyboard();
