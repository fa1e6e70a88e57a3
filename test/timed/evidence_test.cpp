// The timed loop's evidence on the virtual clock: its slices at the loop's own
// readings, and the interference read around it with the thread's CPU time
// seamed.
#include <gtest/gtest.h>

#include <cstdint>

#include "seams.h"
#include "timed/timed_loop.h"

namespace {

const TestIndex test_rectfill = timed_test("rectfill");

class Evidence : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }

    const TestResult& run(uint32_t step_ms, int32_t run_seconds, int32_t preset) {
        seams::use_virtual_clock(step_ms);
        cycle_.run_seconds = run_seconds;
        cycle_.batches[test_rectfill] = preset;
        run_timed_loop(cycle_, test_rectfill, [](int32_t) {});
        return cycle_.results[test_rectfill];
    }

    TimedCycle cycle_;
};

struct SliceCase {
    const char* name;
    uint32_t step_ms;
    int32_t run_seconds;
    int32_t slices;
    int32_t first_stretch, last_stretch;
};

// Each burst takes one step. Slices follow each other without a gap, hold
// every batch, and end at the loop's last reading.
TEST_F(Evidence, SlicesCoverTheLoop) {
    const SliceCase cases[] = {
        {"fast bursts fill every stretch", 10, 1, 16, 0, 15},
        {"a burst in every other stretch or so", 100, 1, 10, 1, 15},
        {"one burst longer than the run", 5000, 1, 1, 15, 15},
        {"three run seconds", 150, 3, 16, 0, 15},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        seams::reset();
        const TestResult& result = run(c.step_ms, c.run_seconds, 3);
        const TestSlices& s = result.evidence.slices;
        ASSERT_EQ(s.count, c.slices);
        EXPECT_EQ(s.slices[0].stretch, c.first_stretch);
        EXPECT_EQ(s.slices[static_cast<size_t>(s.count - 1)].stretch, c.last_stretch);
        int64_t batches = 0, end = 0;
        for (int32_t i = 0; i < s.count; ++i) {
            const Slice& slice = s.slices[static_cast<size_t>(i)];
            EXPECT_EQ(slice.start_ns, end);
            EXPECT_GT(slice.end_ns, slice.start_ns);
            EXPECT_GT(slice.batches, 0);
            EXPECT_EQ(slice.batches % 3, 0);  // whole bursts
            if (i > 0) {
                EXPECT_GT(slice.stretch, s.slices[static_cast<size_t>(i - 1)].stretch);
            }
            batches += slice.batches;
            end = slice.end_ns;
        }
        EXPECT_EQ(batches, result.batches_done);
        EXPECT_EQ(end, static_cast<int64_t>(result.seconds * 1000 + 0.5) * 1000000);
    }
}

// 100 ms a burst: t = 0.1, 0.2, ... falls in stretches 1, 3, 4, 6, 8, 9, 11, 12, 14, 15.
TEST_F(Evidence, BurstsGoToTheStretchOfTheirReading) {
    const TestSlices& s = run(100, 1, 2).evidence.slices;
    const int32_t expected[] = {1, 3, 4, 6, 8, 9, 11, 12, 14, 15};
    ASSERT_EQ(s.count, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s.slices[static_cast<size_t>(i)].stretch, expected[i]);
        EXPECT_EQ(s.slices[static_cast<size_t>(i)].end_ns, (i + 1) * 100'000'000LL);
        EXPECT_EQ(s.slices[static_cast<size_t>(i)].batches, 2);
    }
}

// The same loop alone on its core and beside a busy loop on that core, which
// takes half of it from the moment it starts until it stops.
TEST_F(Evidence, LoopThatSharesItsCoreIsInterfered) {
    const Interference alone = *run(100, 1, 2).evidence.interference;
    EXPECT_FALSE(alone.interfered);
    EXPECT_NEAR(*alone.cpu_share, 1.0, 1e-9);
    EXPECT_EQ(*alone.lost, 0.0);

    seams::reset();
    seams::set_thread_cpu_share(0.5);
    const Interference shared = *run(100, 1, 2).evidence.interference;
    seams::set_thread_cpu_share(1.0);
    EXPECT_TRUE(shared.interfered);
    EXPECT_NEAR(*shared.lost, 0.5, 1e-9);
    EXPECT_NEAR(shared.wall_seconds, 1.1, 1e-9);  // from before the start reading to after the last

    // A little lost, as on any machine, is not interference.
    seams::reset();
    seams::set_thread_cpu_share(0.97);
    EXPECT_FALSE(run(100, 1, 2).evidence.interference->interfered);
}

}  // namespace
