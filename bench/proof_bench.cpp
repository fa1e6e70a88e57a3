// The cost of the pixel proof on the six real timed tests: each test run in
// turn with its checks and without, one run second each, alternating in one
// process so that both see the same machine. Counters: each test's median
// ratio of the rate with checks to the rate without, of neighbouring runs
// (1.0: no cost); checks:0 puts runs without checks against each other, which
// shows how far the machine itself moves the ratios. Beside them, each test's
// probes' own time as a share of its seconds (cost_<test>, the median of the
// rounds), which the machine's noise blurs far less.
//   build/release/bench/pixtimer_proof_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "control/mode_cycle.h"
#include "platform/draw/graphics.h"
#include "platform/draw/screen_mode.h"
#include "screens/timing_screen.h"
#include "seams.h"
#include "timed/timed_tests.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_ProofCost(benchmark::State& state) {
    const auto mode = static_cast<int16_t>(state.range(0));
    const bool measured = state.range(1) != 0;
    const int rounds = static_cast<int>(state.range(2));
    seams::reset();
    select_mode(mode);
    RunSettings settings;
    settings.run_seconds = 1;
    settings.ending_delay = 0;
    const ScreenMode screen = capture_screen_mode();
    TimedCycle cycle = timed_cycle(screen, settings, {batch_presets(screen.width), screen.colour_count == 256});
    cycle.proof.seed = 12345;
    cycle.pattern = build_test_screen(screen, 0, false);
    for (int t = 0; t < test_count; ++t) run_timed_test(cycle, static_cast<TestIndex>(t));

    std::array<std::vector<double>, test_count> ratio;
    std::array<std::vector<double>, test_count> cost;
    int unverified = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (int t = 0; t < test_count; ++t) {
                double rate[2] = {};  // without checks, with them
                // Which kind goes first alternates, so a drift of the machine
                // falls on both alike.
                for (int k = 0; k < 2; ++k) {
                    const int checked = (k + round) % 2;
                    cycle.proof.checks = measured && checked == 1;
                    if (t == timed_test("putimage")) cycle.pattern = build_test_screen(screen, 0, false);
                    run_timed_test(cycle, static_cast<TestIndex>(t));
                    const TestResult& r = cycle.results[static_cast<size_t>(t)];
                    rate[checked] = r.mpixels_per_second;
                    unverified += r.proof.checked && !r.proof.verified;
                    if (r.proof.checked) cost[static_cast<size_t>(t)].push_back(r.proof.probe_seconds / r.seconds);
                }
                ratio[static_cast<size_t>(t)].push_back(rate[1] / rate[0]);
            }
        }
    }
    for (int t = 0; t < test_count; ++t) {
        state.counters[timed_tests[t].name] = median(ratio[static_cast<size_t>(t)]);
        if (measured) state.counters[std::string("cost_") + timed_tests[t].name] = median(cost[static_cast<size_t>(t)]);
    }
    if (unverified > 0) state.SkipWithError("a check found wrong pixels");
    select_mode(mode_text_startup);
    seams::reset();
}

BENCHMARK(BM_ProofCost)
    ->ArgNames({"mode", "checks", "rounds"})
    ->ArgsProduct({{mode_640x480x16, mode_640x480x256, mode_1024x768x256}, {1}, {9}})
    ->Args({mode_640x480x256, 0, 9})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
