// The clock and the plain waits; each serves the display (service.cpp).
#include <chrono>
#include <thread>

#include "platform/runtime/clock.h"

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

}  // namespace

uint32_t clock_ms() {
    service_display();
    return real_ms();
}

uint32_t clock_peek_ms() { return real_ms(); }

// Whole seconds one at a time: n x 1000 milliseconds would wrap past 49 days.
void sleep_whole_seconds(int32_t n) {
    for (int32_t i = 0; i < n; ++i) wait_real_ms(1000);
}

void delay_ms(int32_t ms) {
    if (ms > 0) wait_real_ms(static_cast<uint32_t>(ms));
}
