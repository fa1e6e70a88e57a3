// Chooses the display once, from a list of backends.
#include "display.h"

namespace {

bool always() { return true; }

const DisplayBackend backends[] = {
#ifdef PIXTIMER_HAVE_SDL
    {"window", sdl_display_available, make_sdl_display},
#endif
    {"headless", always, make_headless_display},
};

std::unique_ptr<Display> display;

}  // namespace

Display& current_display() {
    if (!display) {
        for (const DisplayBackend& b : backends) {
            if (b.available()) {
                display = b.create();
                // A factory that returns null does not end the search: the loop goes on to the
                // next backend.
                if (display) break;
            }
        }
    }
    return *display;
}

// After the swap, d holds the old display, null if none was chosen yet. Passing null makes
// current_display choose again.
std::unique_ptr<Display> replace_display(std::unique_ptr<Display> d) {
    if (display) display->hide();
    std::swap(display, d);
    return d;
}
