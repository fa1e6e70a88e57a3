// Chooses the display once, from a list of backends or from PIXTIMER_DISPLAY.
#include "platform/display/display.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

const char* window_unavailable(bool) {
#ifdef PIXTIMER_HAVE_SDL
    // The same test as the window's own: without a desktop SDL is not started.
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER"))
        return "no desktop to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    if (!sdl_display_available()) return "the window could not be opened on this desktop";
    return nullptr;
#else
    return "this build has no window display (SDL2 was not found when it was built)";
#endif
}

std::unique_ptr<Display> make_window() {
#ifdef PIXTIMER_HAVE_SDL
    return make_sdl_display();
#else
    return nullptr;
#endif
}

const char* terminal_unavailable(bool forced) {
#ifdef PIXTIMER_HAVE_CHAFA
    return terminal_display_unavailable(forced);
#else
    (void)forced;
    return "this build has no terminal display (libchafa was not found when it was built)";
#endif
}

std::unique_ptr<Display> make_terminal() {
#ifdef PIXTIMER_HAVE_CHAFA
    return make_terminal_display();
#else
    return nullptr;
#endif
}

const char* always_here(bool) { return nullptr; }

// In the order of the default choice.
const DisplayBackend backends[] = {
    {"window", window_unavailable, make_window},
    {"terminal", terminal_unavailable, make_terminal},
    {"none", always_here, make_headless_display},
};

std::unique_ptr<Display> display;

// The backend PIXTIMER_DISPLAY names (null for the default choice); *problem
// set, and null returned, when it names none or one that cannot run here.
const DisplayBackend* forced_backend(std::string* problem) {
    const char* value = std::getenv("PIXTIMER_DISPLAY");
    if (value == nullptr || value[0] == '\0') return nullptr;
    for (const DisplayBackend& b : backends) {
        if (std::strcmp(b.name, value) != 0) continue;
        if (const char* why = b.unavailable(true)) {
            *problem = std::string("PIXTIMER_DISPLAY=") + value + ": " + why;
            return nullptr;
        }
        return &b;
    }
    *problem = std::string("PIXTIMER_DISPLAY=") + value + ": unknown display (window, terminal or none)";
    return nullptr;
}

void choose(const DisplayBackend* forced) {
    if (forced != nullptr) display = forced->create();
    for (const DisplayBackend& b : backends) {
        if (display) break;
        if (b.unavailable(false) == nullptr) display = b.create();
    }
    if (!display) display = make_headless_display();
}

}  // namespace

const char* display_choice_problem() {
    static std::string problem;
    problem.clear();
    const DisplayBackend* forced = forced_backend(&problem);
    if (!problem.empty()) return problem.c_str();
    if (!display) choose(forced);
    return nullptr;
}

Display& current_display() {
    if (!display) {
        std::string ignored;
        choose(forced_backend(&ignored));
    }
    return *display;
}

std::unique_ptr<Display> replace_display(std::unique_ptr<Display> d) {
    if (display) display->hide();
    std::swap(display, d);
    return d;
}
