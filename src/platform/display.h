// Displays show the framebuffer; they never draw into it. One is chosen once,
// at start, from a list: the SDL2 window when it was built in and a display is
// reachable, else headless.
#pragma once

#include <cstdint>
#include <memory>

class Display {
public:
    virtual ~Display() = default;

    virtual const char* name() const = 0;

    // A graphics mode of this size was set: show it. False when it cannot be
    // shown, and select_mode then refuses the mode.
    virtual bool show(int width, int height, const char* title) = 0;

    // Back to text mode: the console is the terminal again.
    virtual void hide() = 0;

    // A copy of the pixels (palette indices, stride = width) and the palette
    // (256 entries, 0x00RRGGBB), taken now on the drawing thread.
    virtual void present(const uint8_t* pixels, int width, int height, const uint32_t* palette) = 0;

    // A key pressed in the display: true and its code (0 then the scan code
    // for an extended key, as wait_key gives them).
    virtual bool next_key(int* code) = 0;

    // True once the user asked to close the display.
    virtual bool close_requested() = 0;
};

struct DisplayBackend {
    const char* name;
    bool (*available)();
    std::unique_ptr<Display> (*create)();
};

// The display in use; chosen on first use from the backends in order.
Display& current_display();

// Called where the program already reads the clock or waits: hands the
// framebuffer to the display at most about 60 times a second (force: now),
// and ends the run when the display was closed.
void display_tick(bool force = false);

// Tell the display that a mode was set (width 0: text mode). False when the
// display cannot show the mode.
bool display_mode_changed(int width, int height, const char* title);

std::unique_ptr<Display> make_headless_display();

namespace seams {
// Tests and benchmarks: this display is the one in use until the next
// seams::reset(); the one it replaces is hidden and handed back.
std::unique_ptr<Display> use_display(std::unique_ptr<Display> display);
}  // namespace seams

#ifdef PIXTIMER_HAVE_SDL
bool sdl_display_available();
std::unique_ptr<Display> make_sdl_display();
#endif
