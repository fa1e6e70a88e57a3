// Chooses the display once, from a list of backends or from PIXTIMER_DISPLAY.
#include "platform/display/display.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

const char* window_unavailable(bool) {
#ifdef PIXTIMER_HAVE_SDL
    return sdl_display_problem();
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
std::string choice_note;

// A desktop named, and no window on it: the default choice goes on to the
// next display, and says so, so that a run that was meant to have a window
// is not taken for one.
bool desktop_named() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

// "DISPLAY=:1: ", the desktop the user named.
std::string desktop() {
    const char* variable = named("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
    return std::string(variable) + "=" + std::getenv(variable) + ": ";
}

// A display that cannot be made (its thread or its memory): none, and why.
std::unique_ptr<Display> try_create(const DisplayBackend& b, std::string* why) {
    try {
        return b.create();
    } catch (const std::exception& e) {
        *why = std::string("the ") + b.name + " display could not be started: " +
               (dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "not enough memory" : e.what());
        return nullptr;
    }
}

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

void choose(const DisplayBackend* forced, std::string* problem) {
    if (forced != nullptr) {
        std::string why;
        display = try_create(*forced, &why);
        if (!display) {
            *problem = std::string("PIXTIMER_DISPLAY=") + forced->name + ": " + why;
            display = make_headless_display();
        }
        return;
    }
    std::string passed_over;
    for (const DisplayBackend& b : backends) {
        if (display) break;
        const char* why = b.unavailable(false);
        std::string failed;
        if (why == nullptr) display = try_create(b, &failed);
        if (std::strcmp(b.name, "window") == 0 && why != nullptr && desktop_named()) passed_over = desktop() + why;
        if (!failed.empty()) passed_over = failed;
    }
    if (!display) display = make_headless_display();
    if (!passed_over.empty())
        choice_note = passed_over + (std::strcmp(display->name(), "headless") == 0
                                         ? "; running headless"
                                         : std::string("; the screens go to the ") + display->name());
}

}  // namespace

const char* display_choice_problem() {
    static std::string problem;
    problem.clear();
    const DisplayBackend* forced = forced_backend(&problem);
    if (!problem.empty()) return problem.c_str();
    if (!display) choose(forced, &problem);
    return problem.empty() ? nullptr : problem.c_str();
}

const char* display_choice_note() { return choice_note.empty() ? nullptr : choice_note.c_str(); }

Display& current_display() {
    if (!display) {
        std::string ignored;
        choose(forced_backend(&ignored), &ignored);
    }
    return *display;
}

std::unique_ptr<Display> replace_display(std::unique_ptr<Display> d) {
    if (display) display->hide();
    std::swap(display, d);
    return d;
}
