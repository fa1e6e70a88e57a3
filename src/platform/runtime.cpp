// Run-time services: the clock, plain waits, random numbers, console output,
// program exit, calendar time and image memory.
#include "runtime.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>
#include <thread>

#include "display.h"
#include "seam_state.h"

namespace {

using steady = std::chrono::steady_clock;
const steady::time_point program_start = steady::now();

uint32_t real_ms() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - program_start).count());
}

uint32_t random_seed = 1;

// Waits until the real clock has passed ms, keeping the display served.
void wait_real_ms(uint32_t ms) {
    const uint32_t start = real_ms();
    for (;;) {
        display_tick();
        const uint32_t gone = real_ms() - start;
        if (gone >= ms) return;
        const uint32_t left = ms - gone;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
    }
}

}  // namespace

namespace seams::detail {
void reset_random() { random_seed = 1; }
}  // namespace seams::detail

uint32_t clock_ms() {
    auto& seam = seams::detail::state;
    ++seam.readings;
    display_tick();
    if (seam.virtual_clock) return seam.virtual_now += seam.clock_step;
    return real_ms();
}

void sleep_seconds(int32_t n) {
    auto& seam = seams::detail::state;
    seams::detail::note_wait(seams::Wait::sleep_seconds, n);
    if (n <= 0) return;
    if (seam.virtual_clock) {
        seam.virtual_now += static_cast<uint32_t>(n) * 1000u;
        return;
    }
    wait_real_ms(static_cast<uint32_t>(n) * 1000u);
}

void delay_ms(int32_t ms) {
    auto& seam = seams::detail::state;
    seams::detail::note_wait(seams::Wait::delay_ms, ms);
    if (ms <= 0) return;
    if (seam.virtual_clock) {
        seam.virtual_now += static_cast<uint32_t>(ms);
        return;
    }
    wait_real_ms(static_cast<uint32_t>(ms));
}

int random15() {
    random_seed = random_seed * 1103515245u + 12345u;
    return static_cast<int>((random_seed >> 16) & 0x7fffu);
}

void console_vprint(const char* format, va_list args) {
    auto& seam = seams::detail::state;
    if (seam.capture) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n <= 0) return;
        const size_t old = seam.console.size();
        seam.console.resize(old + static_cast<size_t>(n) + 1);
        std::vsnprintf(seam.console.data() + old, static_cast<size_t>(n) + 1, format, args);
        seam.console.resize(old + static_cast<size_t>(n));
        return;
    }
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void console_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    console_vprint(format, args);
    va_end(args);
}

void exit_program(int code) {
    std::fflush(stdout);
    throw ProgramExit{code};
}

void calendar_ctime(char out[26]) {
    const auto& seam = seams::detail::state;
    const std::time_t now = seam.fixed_time ? seam.when : std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr ||
        std::strftime(out, 26, "%a %b %e %H:%M:%S %Y\n", &parts) == 0) {
        std::snprintf(out, 26, "%s", "Thu Jan  1 00:00:00 1970\n");
    }
}

void ImageFree::operator()(uint8_t* p) const noexcept { delete[] p; }

ImageBuffer allocate_image(int32_t bytes) {
    auto& seam = seams::detail::state;
    if (seam.fail_nth > 0 && --seam.fail_nth == 0) return ImageBuffer{};
    if (bytes <= 0) return ImageBuffer{};
    return ImageBuffer{new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]()};
}
