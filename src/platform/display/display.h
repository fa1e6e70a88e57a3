// Displays show the framebuffer; they never draw into it. One is chosen once,
// at start, from a list: the SDL2 window when it was built in and a desktop is
// reachable, else the terminal (libchafa) when standard output is one, else
// headless; PIXTIMER_DISPLAY=window|terminal|none overrides the choice. This
// layer knows nothing of the drawing state or the run-time services: the
// adapter hands it frames, modes and the run's status, the run-time reads its
// keys and its close request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/display/status.h"

class Display {
public:
    virtual ~Display() = default;

    // "headless", "window", "terminal": in the run record.
    virtual const char* name() const = 0;

    // The library's own driver under the display (SDL's video driver), or
    // null.
    virtual const char* driver() const { return nullptr; }

    // A graphics mode of this size was set: show it. False when it cannot be
    // shown, and select_mode then refuses the mode.
    virtual bool show(int width, int height, const char* title) = 0;

    // Back to text mode: the console is the terminal again.
    virtual void hide() = 0;

    // A copy of the pixels (palette indices, rows `pitch` bytes apart) and the
    // palette (256 entries, 0x00RRGGBB), taken now on the drawing thread.
    virtual void present(const uint8_t* pixels, int width, int height, int pitch, const uint32_t* palette) = 0;

    // The least time between two copies of the screen the display is handed,
    // but for those the program forces (a new mode, a key wait).
    virtual std::chrono::milliseconds frame_interval() const { return std::chrono::milliseconds(16); }

    // The run's status for the picture that follows, on the drawing thread
    // just before present().
    virtual void set_status(const DisplayStatus&) {}

    // A key pressed in the display: true and its code (0 then the scan code
    // for an extended key, as wait_key gives them).
    virtual bool next_key(int* code) = 0;

    // True once the user asked to close the display.
    virtual bool close_requested() = 0;

    // True once the display went away from outside (its server lost, its
    // window destroyed): the run ends as when it is closed.
    virtual bool lost() { return false; }
};

struct DisplayBackend {
    const char* name;  // as PIXTIMER_DISPLAY names it
    // Null when the backend can run here, else why not. A backend named in
    // PIXTIMER_DISPLAY is forced; the default choice may be stricter.
    const char* (*unavailable)(bool forced);
    std::unique_ptr<Display> (*create)();
};

// Checks PIXTIMER_DISPLAY (window, terminal or none; unset: the default
// choice) before anything runs, and chooses the display: null when the display
// can run here, else the message for the user.
const char* display_choice_problem();

// When the default choice passed over a display the user's setting pointed
// at (DISPLAY set, and no window could be opened there, or a display whose
// thread or memory could not be had), what it passed over and what it chose,
// for standard error; else null.
const char* display_choice_note();

// The display in use; chosen on first use (PIXTIMER_DISPLAY, else the
// backends in order) when display_choice_problem did not choose it.
Display& current_display();

// This display is the one in use from now on; the one it replaces is hidden
// and handed back (benchmarks compare backends in one process).
std::unique_ptr<Display> replace_display(std::unique_ptr<Display> display);

std::unique_ptr<Display> make_headless_display();

#ifdef PIXTIMER_HAVE_SDL
// Null when a window can be opened here, else why not (no desktop, a desktop
// that does not answer, too little memory for the window).
const char* sdl_display_problem();
bool sdl_display_available();
std::unique_ptr<Display> make_sdl_display();
#endif

#ifdef PIXTIMER_HAVE_CHAFA
// The terminal on standard output; null when it is not a terminal.
const char* terminal_display_unavailable(bool forced);
std::unique_ptr<Display> make_terminal_display();
#endif
