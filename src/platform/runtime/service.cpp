// The display served from the clock readings and the waits: the program hands
// its screen to the display only there, and a display closed by the user, a
// lost display, a stop signal or a closed standard output ends the run here.
#include <cstdio>

#include "platform/display/display.h"
#include "platform/display/status.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/host/terminal.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"

namespace {

// The displays' status keeps time on the run-time clock (the tests' virtual
// clock when they use one): this file is apart from clock.cpp so that the
// reference goes through the tests' seam.
[[maybe_unused]] const bool status_clock_set = (status_use_clock(&clock_peek_ms), true);

// The window closed, the display lost, a signal, or standard output's reader
// gone: leave graphics mode, say why, and end the run; the log keeps its
// finished lines.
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
    if (console_closed()) end_run("Standard output closed", 1);
}
