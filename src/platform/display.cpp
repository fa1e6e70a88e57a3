// Chooses the display once, from a list, and hands it the framebuffer from the
// places where the program already reads the clock or waits.
#include "display.h"

#include <chrono>

#include "adapter.h"
#include "graphics.h"
#include "runtime.h"
#include "seam_state.h"

namespace {

bool always() { return true; }

const DisplayBackend backends[] = {
#ifdef PIXTIMER_HAVE_SDL
    {"window", sdl_display_available, make_sdl_display},
#endif
    {"headless", always, make_headless_display},
};

std::unique_ptr<Display> display;
std::chrono::steady_clock::time_point last_present{};
bool ending = false;

// The user closed the window: leave graphics mode and end the run as an
// interrupt would.
[[noreturn]] void end_run_closed() {
    ending = true;
    select_mode(mode_text_startup);
    console_print("\n Window closed: run stopped\n");
    exit_program(130);
}

}  // namespace

namespace seams::detail {
void reset_display() {
    if (display) display->hide();
    display = make_headless_display();
    ending = false;
}
}  // namespace seams::detail

namespace seams {
std::unique_ptr<Display> use_display(std::unique_ptr<Display> d) {
    if (display) display->hide();
    std::swap(display, d);
    ending = false;
    return d;
}
}  // namespace seams

Display& current_display() {
    if (!display) {
        for (const DisplayBackend& b : backends) {
            if (b.available()) {
                display = b.create();
                if (display) break;
            }
        }
    }
    return *display;
}

void display_tick(bool force) {
    Display& d = current_display();
    if (!ending && d.close_requested()) end_run_closed();
    const gfx::ModeDescription* m = gfx::current_mode();
    if (m == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_present < std::chrono::milliseconds(16)) return;
    last_present = now;
    d.present(gfx::state.pixels, m->width, m->height, gfx::palette());
}

bool display_mode_changed(int width, int height, const char* title) {
    Display& d = current_display();
    if (width == 0) {
        d.hide();
        return true;
    }
    return d.show(width, height, title);
}
