// The clock and the plain waits, and the display served from them: the
// program hands its screen to the display only where it reads the clock or
// waits, and a display closed by the user ends the run here.
#include <chrono>
#include <cstdio>
#include <thread>

#include "adapter.h"
#include "display.h"
#include "graphics.h"
#include "runtime.h"
#include "terminal.h"

namespace {

using steady = std::chrono::steady_clock;
const steady::time_point program_start = steady::now();

uint32_t real_ms() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - program_start).count());
}

// Waits until the real clock has passed ms, keeping the display served.
void wait_real_ms(uint32_t ms) {
    const uint32_t start = real_ms();
    for (;;) {
        service_display();
        const uint32_t gone = real_ms() - start;
        if (gone >= ms) return;
        const uint32_t left = ms - gone;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
    }
}

// The window closed, the display lost, or a signal: leave graphics mode,
// say why, and end the run; the log keeps its finished lines.
[[noreturn]] void end_run(const char* why, int code) {
    select_mode(mode_text_startup);
    console_print("\n %s: run stopped\n", why);
    exit_program(code, why);
}

}  // namespace

void service_display(bool force) {
    gfx::present_screen(force);
    Display& display = current_display();
    if (display.close_requested()) end_run("Window closed", 130);
    if (display.lost()) end_run("Display lost", exit_display_lost);
    if (const int sig = terminal::stop_signal()) {
        static char why[40];
        std::snprintf(why, sizeof why, "Stopped by %s", terminal::signal_name(sig));
        end_run(why, 128 + sig);
    }
}

uint32_t clock_ms() {
    service_display();
    return real_ms();
}

uint32_t clock_peek_ms() { return real_ms(); }

// Whole seconds one at a time: n x 1000 milliseconds would wrap past 49 days.
void sleep_seconds(int32_t n) {
    for (int32_t i = 0; i < n; ++i) wait_real_ms(1000);
}

void delay_ms(int32_t ms) {
    if (ms > 0) wait_real_ms(static_cast<uint32_t>(ms));
}
