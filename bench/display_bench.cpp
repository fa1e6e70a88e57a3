// The cost of the displays on a timed loop. The window: the same drawing
// batches and clock readings as the benchmark's timed tests, in chunks of
// 100 ms that alternate between headless and the window, so both see the same
// machine. Needs a display, for example:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/pixtimer_display_bench
// Counters: the median rate of each kind of chunk (pixels per second) and
// window/headless, the median ratio of neighbouring chunks (1.0: no cost);
// display_cpu, the CPU time of the process's other threads (the window's)
// over the window chunks' wall time, in cores.
// cores:2 gives every thread of the process the first two of the cores it may
// use (a core to spare for the window's thread), cores:1 the first alone (the
// window's thread takes its time from the timed loop's core); the X server
// runs where it is (taskset on xvfb-run pins it too).
//
// The terminal: the benchmark's six timed tests themselves, one run second
// each, every test run in turn headless and with the terminal display on a
// pseudo-terminal of 160 x 50 cells whose other side a thread reads as fast as
// a terminal would (COLORTERM and PIXTIMER_TERMINAL_SYMBOLS choose colours and
// symbols; default truecolor sextants). The terminal is shown again for each
// of its runs, so every run starts with a whole picture, which a real run has
// once a mode. Counters: each test's median ratio terminal/headless of
// neighbouring runs (1.0: no cost); terminal:0 puts headless against headless,
// which shows how far the machine itself moves the ratios.
//   build/release/bench/pixtimer_display_bench --benchmark_filter=Terminal
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/clock.h"
#include "seams.h"
#ifdef PIXTIMER_HAVE_CHAFA
#include "control/mode_cycle.h"
#include "platform/display/terminal_display.h"
#include "platform/draw/screen_mode.h"
#include "screens/timing_screen.h"
#include "timed/timed_tests.h"
#endif

namespace {

using steady = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

#ifdef PIXTIMER_HAVE_SDL

// setpixels and rectangles leave the same screen after every batch, as a
// timed test whose panel ends each batch alike; recoloured rectangles end each
// batch in another colour, as a test whose panel changes from frame to frame,
// so that every frame the window is handed has changed rows.
enum Work { setpixels, rectangles, recoloured };

// One batch and one clock reading, as the timed loop does it; the pixels drawn.
int64_t batch(Work work, const gfx::ModeDescription& m) {
    static int batches = 0;
    if (work == setpixels) {
        for (int i = 0; i < 1000; ++i) {
            set_colour(static_cast<int16_t>(i));
            setpixel(static_cast<int16_t>((i * 7919) % m.width), static_cast<int16_t>((i * 104729) % m.height));
        }
        clock_ms();
        return 1000;
    }
    const int first = work == recoloured ? ++batches : 0;
    for (int i = 0; i < 16; ++i) {
        set_colour(static_cast<int16_t>(first + i));
        rectangle(draw_filled, 20, 20, static_cast<int16_t>(20 + m.width / 4), static_cast<int16_t>(20 + m.height / 4));
    }
    clock_ms();
    return 16LL * (m.width / 4 + 1) * (m.height / 4 + 1);
}

// The first n of the cores this thread may use, for it and every thread it
// starts from now; the old set comes back at the end.
class FirstCores {
public:
    explicit FirstCores(int n) {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t want;
        CPU_ZERO(&want);
        int taken = 0;
        for (size_t cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
            if (CPU_ISSET(cpu, &old_)) CPU_SET(cpu, &want), ++taken;
        ok_ = CPU_COUNT(&want) == n && sched_setaffinity(0, sizeof want, &want) == 0;
    }
    ~FirstCores() { sched_setaffinity(0, sizeof old_, &old_); }
    FirstCores(const FirstCores&) = delete;
    FirstCores& operator=(const FirstCores&) = delete;
    bool ok() const { return ok_; }

private:
    cpu_set_t old_;
    bool ok_ = false;
};

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Chunk {
    double rate;    // pixels per second
    double others;  // CPU time of the process's other threads over the wall time (cores)
};

// Batches for about 100 ms.
Chunk chunk(Work work, const gfx::ModeDescription& m) {
    const double process = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), own = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = steady::now();
    const auto end = start + std::chrono::milliseconds(100);
    int64_t pixels = 0;
    while (steady::now() < end) pixels += batch(work, m);
    const double wall = std::chrono::duration<double>(steady::now() - start).count();
    const double others =
        (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - own);
    return {static_cast<double>(pixels) / wall, others / wall};
}

void BM_TimedLoop(benchmark::State& state) {
    const auto work = static_cast<Work>(state.range(0));
    const auto mode = static_cast<int16_t>(state.range(1));
    const FirstCores cores(static_cast<int>(state.range(2)));
    if (!cores.ok()) {
        state.SkipWithError("this process may not use that many cores");
        return;
    }
    seams::reset();
    if (const char* problem = sdl_display_problem()) {
        state.SkipWithError((std::string("no window (run under xvfb-run or on a desktop): ") + problem).c_str());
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

    // After each change of display the window's thread first finishes
    // hiding or showing the window again, and its first whole frame: a run
    // does that once a mode, and the chunks time the tests' steady state.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    std::vector<double> headless, window, ratio, others;
    for (auto _ : state) {
        for (int round = 0; round < 50; ++round) {
            const Chunk w = chunk(work, m);
            window.push_back(w.rate);
            others.push_back(w.others);
            other = seams::use_display(std::move(other));  // headless
            settle();
            headless.push_back(chunk(work, m).rate);
            other = seams::use_display(std::move(other));  // the window again
            current_display().show(m.width, m.height, title);
            service_display(true);
            settle();
            ratio.push_back(window.back() / headless.back());
        }
    }
    state.counters["headless"] = median(headless);
    state.counters["window"] = median(window);
    state.counters["window/headless"] = median(ratio);
    state.counters["display_cpu"] = median(others);  // the window's threads, in cores
    select_mode(mode_text_startup);
    seams::reset();
}

BENCHMARK(BM_TimedLoop)
    ->ArgNames({"work", "mode", "cores"})
    ->ArgsProduct({{setpixels, rectangles, recoloured}, {mode_640x480x16, mode_1024x768x256}, {2, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#endif

#ifdef PIXTIMER_HAVE_CHAFA

// A pseudo-terminal of 160 x 50 cells whose master side a thread drains.
class DrainedTerminal {
public:
    DrainedTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_col = 160;
        ws.ws_row = 50;
        ioctl(slave_, TIOCSWINSZ, &ws);
        reader_ = std::thread([this] {
            char buffer[1 << 16];
            while (!stop_) {
                pollfd fd{master_, POLLIN, 0};
                if (poll(&fd, 1, 20) > 0 && ::read(master_, buffer, sizeof buffer) < 0) break;
            }
        });
    }
    ~DrainedTerminal() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    DrainedTerminal(const DrainedTerminal&) = delete;
    DrainedTerminal& operator=(const DrainedTerminal&) = delete;
    int slave() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// The terminal display in use from now on, or headless; the one put aside
// comes back in `other`.
void swap_display(std::unique_ptr<Display>& other, const ScreenMode& screen) {
    other = seams::use_display(std::move(other));
    char title[48];
    std::snprintf(title, sizeof title, "PIXTIMER %d x %d x %d", screen.width, screen.height, screen.colour_count);
    current_display().show(screen.width, screen.height, title);
    service_display(true);
}

void BM_TerminalTimedTests(benchmark::State& state) {
    const auto mode = static_cast<int16_t>(state.range(0));
    const bool with_display = state.range(1) != 0;
    seams::reset();
    DrainedTerminal terminal;
    if (terminal.slave() < 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const char* colorterm = std::getenv("COLORTERM");
    const terminal_display::Capabilities caps = terminal_display::capabilities_for(
        "xterm-256color", colorterm != nullptr ? colorterm : "truecolor", std::getenv("PIXTIMER_TERMINAL_SYMBOLS"));
    // terminal 0: headless against headless, the noise of the machine.
    std::unique_ptr<Display> other =
        with_display ? terminal_display::make_display(terminal.slave(), caps) : make_headless_display();

    // A mode cycle as the driver starts it, every test run once, headless.
    select_mode(mode);
    RunSettings settings;
    settings.run_seconds = 1;
    settings.ending_delay = 0;
    const ScreenMode screen = capture_screen_mode();
    TimedCycle cycle = timed_cycle(screen, settings, {batch_presets(screen.width), screen.colour_count == 256});
    cycle.pattern = build_test_screen(screen, 0, false);
    for (int t = 0; t < test_count; ++t) run_timed_test(cycle, static_cast<TestIndex>(t));

    std::array<std::vector<double>, test_count> ratio;
    for (auto _ : state) {
        for (int round = 0; round < 16; ++round) {
            for (int t = 0; t < test_count; ++t) {
                double rate[2] = {};  // headless, terminal
                // Which kind goes first alternates, so a drift of the
                // machine falls on both alike.
                for (int k = 0; k < 2; ++k) {
                    const int with_terminal = (k + round) % 2;
                    if (with_terminal) swap_display(other, screen);
                    if (t == timed_test("putimage")) cycle.pattern = build_test_screen(screen, 0, false);
                    timed_tests[t].run(cycle);
                    rate[with_terminal] = cycle.results[static_cast<size_t>(t)].mpixels_per_second;
                    if (with_terminal) swap_display(other, screen);
                }
                ratio[static_cast<size_t>(t)].push_back(rate[1] / rate[0]);
            }
        }
    }
    for (int t = 0; t < test_count; ++t) state.counters[timed_tests[t].name] = median(ratio[static_cast<size_t>(t)]);
    select_mode(mode_text_startup);
    seams::reset();
}

BENCHMARK(BM_TerminalTimedTests)
    ->ArgNames({"mode", "terminal"})
    ->ArgsProduct({{mode_640x480x16, mode_640x480x256, mode_1024x768x256}, {1}})
    ->Args({mode_640x480x16, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#endif

}  // namespace

BENCHMARK_MAIN();
