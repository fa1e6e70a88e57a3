// The run's status as the benchmark set it, and its texts for the displays.
#include "platform/display/status.h"

#include <cstdio>
#include <cstring>

namespace {

// Drawing thread only: the displays get copies through gfx::present_screen.
struct {
    int32_t pass = 0;
    int32_t passes = 0;
    char test[sizeof DisplayStatus::test] = {};
    int32_t run_seconds = 0;
    uint32_t test_start_ms = 0;
} noted;

uint32_t no_clock() { return 0; }
uint32_t (*status_clock)() = no_clock;

}  // namespace

void status_use_clock(uint32_t (*now_ms)()) { status_clock = now_ms != nullptr ? now_ms : no_clock; }

void status_set_pass(int32_t pass, int32_t passes) {
    noted.pass = pass;
    noted.passes = passes;
}

void status_set_test(const char* label, int32_t run_seconds) {
    std::snprintf(noted.test, sizeof noted.test, "%s", label != nullptr ? label : "");
    noted.run_seconds = run_seconds;
    noted.test_start_ms = status_clock();
}

void status_clear_test() {
    noted.test[0] = '\0';
    noted.run_seconds = 0;
}

void status_reset() { noted = {}; }

DisplayStatus current_status(int width, int height, int colours) {
    DisplayStatus s;
    s.width = width;
    s.height = height;
    s.colours = colours;
    s.pass = noted.pass;
    s.passes = noted.passes;
    std::memcpy(s.test, noted.test, sizeof s.test);
    s.run_seconds = noted.run_seconds;
    if (s.test[0] != '\0') s.elapsed_ms = status_clock() - noted.test_start_ms;
    return s;
}

namespace {

std::string mode_text(const DisplayStatus& s) {
    char text[48];
    std::snprintf(text, sizeof text, "%d x %d x %d", s.width, s.height, s.colours);
    return text;
}

}  // namespace

std::string status_line(const DisplayStatus& s) {
    std::string line = mode_text(s);
    char part[96];
    if (s.passes > 0) {
        std::snprintf(part, sizeof part, "  pass %d/%d", s.pass, s.passes);
        line += part;
    }
    if (s.test[0] != '\0') {
        // Tenths cut, not rounded: the line never claims a second not yet gone.
        std::snprintf(part, sizeof part, "  %s  %u.%u / %d s", s.test, s.elapsed_ms / 1000, s.elapsed_ms / 100 % 10,
                      s.run_seconds);
        line += part;
    }
    return line;
}

std::string status_title(const DisplayStatus& s) {
    std::string title = "PIXTIMER " + mode_text(s);
    char part[96];
    if (s.passes > 1) {
        std::snprintf(part, sizeof part, " - pass %d/%d", s.pass, s.passes);
        title += part;
    }
    if (s.test[0] != '\0') {
        std::snprintf(part, sizeof part, " - %s %u / %d s", s.test, s.elapsed_ms / 1000, s.run_seconds);
        title += part;
    }
    return title;
}
