// The table walked as the mode cycle walks it, and the presets it holds.
#include "timed/timed_tests.h"

#include "timed/timed_loop.h"

namespace {

// The random colours are drawn right before the first test that reads them:
// after the putimage test's result text and its freeing of the pattern
// image, as the order of the calls has it.
constexpr int first_random_colour_reader() {
    for (int i = 0; i < test_count; ++i)
        if (timed_tests[i].reads_random_colours) return i;
    return test_count;
}

}  // namespace

void run_timed_test(TimedCycle& cycle, TestIndex test) {
    if (test == first_random_colour_reader()) fill_random_colours(cycle);
    timed_tests[test].run(cycle);
}

std::array<int32_t, test_count> batch_presets(int32_t width) {
    int r = 0;
    while (r + 1 < resolution_count && preset_widths[r] != width) ++r;
    std::array<int32_t, test_count> presets{};
    for (int t = 0; t < test_count; ++t) presets[static_cast<size_t>(t)] = timed_tests[t].batches[r];
    return presets;
}
