// The shared timed loop, the result texts and the random colour table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/clock.h"
#include "seams.h"
#include "timed/timed_loop.h"
#include "trace_names.h"

namespace {

// Checks the timed loop, the rate text and the random colour table without drawing anything. Each
// test puts into the cycle just the fields its call needs, then compares what comes back with
// numbers worked out by hand. The virtual clock moves one fixed step per reading, so burst counts
// and seconds are exact rather than dependent on the machine. Seams state is shared by the whole
// program, so it is reset around every test and again between cases that count from the start.
class TimedLoop : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }

    TimedCycle cycle_;
};

struct LoopCase {
    const char* name;
    uint32_t step_ms;
    int32_t run_seconds;
    int32_t preset;
    int bursts;
    double seconds;
};

// With the virtual clock every reading is one step later, so a burst takes
// exactly one step.
TEST_F(TimedLoop, RunsWholeBurstsUntilTheRunSecondsHavePassed) {
    // First case: bursts end at 0.3, 0.6, 0.9 and 1.2 s; 1.2 is the first to reach one second, so
    // 4 bursts of 3 give 12 batches.
    const LoopCase cases[] = {
        {"four bursts to pass one second", 300, 1, 3, 4, 1.2},
        {"a burst longer than the run seconds runs alone", 5000, 1, 3, 1, 5.0},
        {"ends as soon as the run seconds are reached", 1000, 1, 2, 1, 1.0},
        {"an empty preset still reads the clock per burst", 300, 1, 0, 4, 1.2},
        {"three run seconds", 700, 3, 5, 5, 3.5},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        seams::reset();
        seams::use_virtual_clock(c.step_ms);
        cycle_.run_seconds = c.run_seconds;
        cycle_.batches[test_ellipse] = c.preset;
        // Clears the previous case's result and binds to the stored element itself, so the
        // callback below sees seconds change while the loop runs.
        const TestResult& result = cycle_.results[test_ellipse] = TestResult{};

        std::vector<int32_t> numbers;
        std::vector<uint32_t> readings;
        std::vector<double> seconds_seen;
        run_timed_loop(cycle_, test_ellipse, [&](int32_t r) {
            numbers.push_back(r);
            readings.push_back(seams::clock_readings());
            seconds_seen.push_back(result.seconds);
        });

        EXPECT_EQ(seams::clock_readings(), static_cast<uint32_t>(c.bursts + 1));
        EXPECT_EQ(result.batches_done, c.bursts * c.preset);
        EXPECT_NEAR(result.seconds, c.seconds, 1e-9);
        EXPECT_GE(result.seconds, static_cast<double>(c.run_seconds));
        // Must stop the test on a mismatch: the loop below derives its expectations from this
        // count. With preset 0 it is empty, so the division by the preset is never reached.
        ASSERT_EQ(numbers.size(), static_cast<size_t>(c.bursts * c.preset));
        for (size_t i = 0; i < numbers.size(); ++i) {
            // With preset 3, i = 7 is batch 1 of burst 2: three readings so far and, at 300 ms a
            // step, 0.6 seconds stored.
            const int burst = static_cast<int>(i) / c.preset;
            EXPECT_EQ(numbers[i], static_cast<int32_t>(i) % c.preset);
            // Start time and one reading per finished burst, never one per batch.
            EXPECT_EQ(readings[i], static_cast<uint32_t>(burst + 1));
            // seconds is written after every burst.
            EXPECT_NEAR(seconds_seen[i], burst * 0.001 * c.step_ms, 1e-9);
        }
    }
}

// Earlier readings do not count: the seconds run from the loop's own first
// reading (at 1.0 s here) to its last.
TEST_F(TimedLoop, StartTimeIsTheFirstReading) {
    seams::use_virtual_clock(250);
    cycle_.run_seconds = 1;
    cycle_.batches[test_putimage] = 1;
    for (int i = 0; i < 3; ++i) clock_ms();
    run_timed_loop(cycle_, test_putimage, [](int32_t) {});
    EXPECT_NEAR(cycle_.results[test_putimage].seconds, 1.0, 1e-9);
}

TEST_F(TimedLoop, RatesFormatAsEachTestShowsThem) {
    // Setpixel shows three decimals, the others here two, in a number field 8 wide before the m.
    // The last rate is exactly representable, and its tie rounds to the even digit, .12.
    const struct {
        double rate;
        TestIndex test;
        const char* text;
    } cases[] = {
        {12.345678, test_putimage, "   12.35m"},
        {12.345678, test_setpixel, "  12.346m"},
        {0.345, test_setpixel, "   0.345m"},
        {0.0, test_getput, "    0.00m"},
        {123456789.125, test_ellipse, "123456789.12m"},  // too wide: the text grows
    };
    for (const auto& c : cases) EXPECT_EQ(format_rate(c.rate, c.test), c.text) << timed_tests[c.test].name;
}

// The generator's numbers, worked out here on their own.
std::vector<int32_t> expected_colours(int skip, int count, int32_t colours) {
    // Unsigned, so the multiplication wraps modulo 2^32 as the sequence requires; signed overflow
    // would be undefined.
    uint32_t seed = 1;
    std::vector<int32_t> out;
    for (int i = 0; i < skip + count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t value = static_cast<int32_t>((seed >> 16) & 0x7fffu);
        // Skipped numbers still advance the seed. Scaling multiplies before shifting: the first
        // value, 16838, gives 8 of 16 colours or 131 of 256.
        if (i >= skip) out.push_back(value * colours >> 15);
    }
    return out;
}

TEST_F(TimedLoop, RandomColoursContinueTheSequenceFromFillToFill) {
    for (int32_t colours : {16, 256}) {
        SCOPED_TRACE(testing::Message() << colours << " colours");
        // Puts the generator back to its first number; otherwise the 256-colour pass would start
        // 1024 numbers in.
        seams::reset();
        cycle_.mode.colour_count = colours;
        fill_random_colours(cycle_);
        // A copy, because the next fill overwrites the same table.
        const std::vector<int32_t> first(cycle_.random_colours.begin(), cycle_.random_colours.end());
        EXPECT_EQ(first, expected_colours(0, 512, colours));
        fill_random_colours(cycle_);
        const std::vector<int32_t> second(cycle_.random_colours.begin(), cycle_.random_colours.end());
        EXPECT_EQ(second, expected_colours(512, 512, colours));
        int32_t highest = 0;
        for (int32_t c : first) {
            EXPECT_GE(c, 0);
            highest = std::max(highest, c);
        }
        EXPECT_LT(highest, colours);
        EXPECT_GT(highest, colours / 2);  // spread over the whole range
    }
}

}  // namespace
