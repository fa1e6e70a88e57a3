// The cost of the window display on a timed loop: the same drawing batches and
// clock readings as the benchmark's timed tests, in chunks of 100 ms that
// alternate between headless and the window, so both see the same machine.
// Needs a display, for example:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/pixtimer_display_bench
// Counters: the median rate of each kind of chunk (pixels per second) and
// window/headless, the median ratio of neighbouring chunks (1.0: no cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "adapter.h"
#include "display.h"
#include "graphics.h"
#include "runtime.h"
#include "seams.h"

namespace {

using steady = std::chrono::steady_clock;

enum Work { setpixels, rectangles };

// One batch and one clock reading, as the timed loop does it; the pixels drawn.
int64_t batch(Work work, const gfx::ModeDescription& m) {
    if (work == setpixels) {
        for (int i = 0; i < 1000; ++i) {
            set_colour(static_cast<int16_t>(i));
            setpixel(static_cast<int16_t>((i * 7919) % m.width), static_cast<int16_t>((i * 104729) % m.height));
        }
        clock_ms();
        return 1000;
    }
    for (int i = 0; i < 16; ++i) {
        set_colour(static_cast<int16_t>(i));
        rectangle(draw_filled, 20, 20, static_cast<int16_t>(20 + m.width / 4), static_cast<int16_t>(20 + m.height / 4));
    }
    clock_ms();
    return 16LL * (m.width / 4 + 1) * (m.height / 4 + 1);
}

// Pixels per second of batches for about 100 ms.
double chunk(Work work, const gfx::ModeDescription& m) {
    const auto start = steady::now();
    const auto end = start + std::chrono::milliseconds(100);
    int64_t pixels = 0;
    while (steady::now() < end) pixels += batch(work, m);
    return static_cast<double>(pixels) / std::chrono::duration<double>(steady::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_TimedLoop(benchmark::State& state) {
    const auto work = static_cast<Work>(state.range(0));
    const auto mode = static_cast<int16_t>(state.range(1));
    seams::reset();
    if (!sdl_display_available()) {
        state.SkipWithError("no display reachable (run under xvfb-run or on a desktop)");
        return;
    }
    std::unique_ptr<Display> other = make_sdl_display();
    other = seams::use_display(std::move(other));  // the window in use, headless kept aside
    if (select_mode(mode) == 0) {
        state.SkipWithError("the window refused the mode");
        return;
    }
    const gfx::ModeDescription& m = *gfx::current_mode();
    char title[48];
    std::snprintf(title, sizeof title, "PIXTIMER %d x %d x %d", m.width, m.height, m.colours);

    std::vector<double> headless, window, ratio;
    for (auto _ : state) {
        for (int round = 0; round < 50; ++round) {
            window.push_back(chunk(work, m));
            other = seams::use_display(std::move(other));  // headless
            headless.push_back(chunk(work, m));
            other = seams::use_display(std::move(other));  // the window again
            current_display().show(m.width, m.height, title);
            service_display(true);
            ratio.push_back(window.back() / headless.back());
        }
    }
    state.counters["headless"] = median(headless);
    state.counters["window"] = median(window);
    state.counters["window/headless"] = median(ratio);
    select_mode(mode_text_startup);
    seams::reset();
}

BENCHMARK(BM_TimedLoop)
    ->ArgNames({"work", "mode"})
    ->ArgsProduct({{setpixels, rectangles}, {mode_640x480x16, mode_1024x768x256}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
