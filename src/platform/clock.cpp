// The clock and the plain waits, and the display served from them: the
// program hands its screen to the display only where it reads the clock or
// waits, and a display closed by the user ends the run here.
#include <chrono>
#include <thread>

#include "adapter.h"
#include "display.h"
#include "graphics.h"
#include "runtime.h"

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

// The user closed the window: leave graphics mode and end the run as an
// interrupt would.
[[noreturn]] void end_run_closed() {
    select_mode(mode_text_startup);
    console_print("\n Window closed: run stopped\n");
    exit_program(130);
}

}  // namespace

void service_display(bool force) {
    gfx::present_screen(force);
    if (current_display().close_requested()) end_run_closed();
}

uint32_t clock_ms() {
    service_display();
    return real_ms();
}

void sleep_seconds(int32_t n) {
    if (n > 0) wait_real_ms(static_cast<uint32_t>(n) * 1000u);
}

void delay_ms(int32_t ms) {
    if (ms > 0) wait_real_ms(static_cast<uint32_t>(ms));
}
