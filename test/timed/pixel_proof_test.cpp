// The pixel proof on the six real tests, on the virtual clock: every cell of
// every mode verified, the same digests in every vector build, probes that
// follow the seed, and planted faults that each make their own cell, and no
// other, unverified.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#ifdef PIXTIMER_HAVE_CHAFA
#include "platform/display/terminal_display.h"
#endif
#include "timed/planted_faults.h"
#include "timed/proof/pixel_digest.h"
#include "timed/proof/probe_plan.h"
#include "timed_fixture.h"
#include "trace_names.h"

namespace {

using timed_fixture::enter_mode;

constexpr int16_t every_mode[] = {mode_640x480x16,  mode_640x480x256, mode_800x600x16,
                                  mode_800x600x256, mode_1024x768x16, mode_1024x768x256};

// The six tests of a mode for five run seconds: 17 bursts each, so that the
// probes of the first two windows fall inside the loop.
TimedCycle run_six(int16_t mode, uint32_t seed = 7, const std::function<void(TimedCycle&)>& plant = {},
                   std::unique_ptr<Display> display = nullptr) {
    TimedCycle cycle = enter_mode(mode, 0, std::move(display));
    cycle.run_seconds = 5;
    cycle.proof.seed = seed;
    if (plant) plant(cycle);
    for (int t = 0; t < test_count; ++t) run_timed_test(cycle, static_cast<TestIndex>(t));
    return cycle;
}

const TestProof& proof_of(const TimedCycle& cycle, int test) { return cycle.results[static_cast<size_t>(test)].proof; }

TEST(PixelProof, EveryCellOfEveryModeIsVerifiedWithProbesAndSentinels) {
    for (int16_t mode : every_mode) {
        SCOPED_TRACE(mode);
        testing::internal::CaptureStderr();
        const TimedCycle cycle = run_six(mode);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        for (int t = 0; t < test_count; ++t) {
            SCOPED_TRACE(timed_tests[t].name);
            const TestProof& p = proof_of(cycle, t);
            ASSERT_TRUE(p.checked);
            EXPECT_TRUE(p.verified);
            EXPECT_EQ(p.final_check.burst, 17);
            EXPECT_EQ(p.final_check.batches, cycle.results[static_cast<size_t>(t)].batches_done);
            ASSERT_GE(p.probes.size(), 2U);
            for (const ProofCheck& probe : p.probes) {
                EXPECT_TRUE(probe.passed);
                // The lineto test's colours move with the count; every other
                // test's probes fill its area with a sentinel first, one the
                // mode's 16 colours never hold, or in 256 colours one the
                // picture holds nowhere (it has fewer than 256 colours in all).
                EXPECT_EQ(probe.sentinel >= 0, t != test_lineto);
                if (probe.sentinel >= 0 && cycle.mode.colour_count == 16) {
                    EXPECT_GE(probe.sentinel, 16);
                }
                if (t != test_setpixel || cycle.mode.colour_count == 16) {
                    EXPECT_EQ(probe.sentinel_shared, 0);
                }
            }
            ASSERT_TRUE(p.final_check.expected);
            EXPECT_EQ(p.final_check.expected, p.final_check.found);
        }
    }
}

// What a cell's proof shows, as one comparable text: its digests and probes.
std::string digests_of(const TestProof& p) {
    std::string text;
    for (const ProofCheck* c : {&p.final_check}) text += std::to_string(c->found.value_or(0)) + " ";
    for (const ProofCheck& c : p.probes)
        text += std::to_string(c.burst) + ":" + std::to_string(c.found.value_or(0)) + " ";
    return text;
}

TEST(PixelProof, EveryVectorBuildGivesTheSameDigests) {
    for (int16_t mode : every_mode) {
        SCOPED_TRACE(mode);
        std::vector<std::string> first;
        for (seams::Vectors v : {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512}) {
            const TimedCycle cycle = run_six(mode, 7, [v](TimedCycle&) { seams::use_vectors(v); });
            std::vector<std::string> digests;
            for (int t = 0; t < test_count; ++t) {
                EXPECT_TRUE(proof_of(cycle, t).verified);
                digests.push_back(digests_of(proof_of(cycle, t)));
            }
            if (first.empty()) first = digests;
            EXPECT_EQ(digests, first) << "build " << static_cast<int>(v);
        }
    }
}

// The displays only show the framebuffer: the terminal (into /dev/null)
// leaves the same digests as headless. (The window's test does the same under
// its own X server.)
TEST(PixelProof, EveryDisplayGivesTheSameDigests) {
    std::vector<std::pair<std::string, std::function<std::unique_ptr<Display>()>>> displays = {
        {"headless", [] { return make_headless_display(); }}};
#ifdef PIXTIMER_HAVE_CHAFA
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    displays.emplace_back("terminal", [null] {
        return terminal_display::make_display(
            null, terminal_display::capabilities_for("xterm-256color", "truecolor", nullptr));
    });
#endif
    for (int16_t mode : {mode_640x480x16, mode_800x600x256}) {
        std::vector<std::string> first;
        for (const auto& [name, make] : displays) {
            SCOPED_TRACE(name + " " + std::to_string(mode));
            const TimedCycle cycle = run_six(mode, 5, {}, make());
            EXPECT_STREQ(current_display().name(), name.c_str());
            std::vector<std::string> digests;
            for (int t = 0; t < test_count; ++t) {
                EXPECT_TRUE(proof_of(cycle, t).verified);
                digests.push_back(digests_of(proof_of(cycle, t)));
            }
            if (first.empty()) first = digests;
            EXPECT_EQ(digests, first);
        }
    }
    seams::reset();
#ifdef PIXTIMER_HAVE_CHAFA
    close(null);
#endif
}

TEST(PixelProof, TheSeedAloneChoosesTheProbes) {
    // One burst in each window, [0, 3), [3, 15), [15, 63) ... [16383, 65535).
    const std::vector<int64_t> a = probe_bursts(11, mode_640x480x16, 1, test_ellipse);
    ASSERT_EQ(a.size(), static_cast<size_t>(probe_windows));
    int64_t first = 0, size = 3;
    for (int64_t burst : a) {
        EXPECT_GE(burst, first);
        EXPECT_LT(burst, first + size);
        first += size;
        size *= 4;
    }
    EXPECT_EQ(probe_bursts(11, mode_640x480x16, 1, test_ellipse), a);
    // Another seed, mode, pass or test: other bursts (for these, not all the same).
    EXPECT_NE(probe_bursts(12, mode_640x480x16, 1, test_ellipse), a);
    EXPECT_NE(probe_bursts(11, mode_640x480x256, 1, test_ellipse), a);
    EXPECT_NE(probe_bursts(11, mode_640x480x16, 2, test_ellipse), a);
    EXPECT_NE(probe_bursts(11, mode_640x480x16, 1, test_lineto), a);

    // A seed given twice: the same probes and digests in the run.
    const TimedCycle one = run_six(mode_640x480x256, 99), two = run_six(mode_640x480x256, 99);
    for (int t = 0; t < test_count; ++t) EXPECT_EQ(digests_of(proof_of(one, t)), digests_of(proof_of(two, t)));
}

TEST(PixelProof, TheSeedComesFromTheEnvironmentOrTheSystem) {
    uint32_t seed = 0;
    const char* problem = nullptr;
    setenv("PIXTIMER_PROOF_SEED", "4294967295", 1);
    EXPECT_TRUE(choose_proof_seed(&seed, &problem));
    EXPECT_EQ(seed, 4294967295U);
    for (const char* bad : {"4294967296", "-1", "12x", " 5", "seed"}) {
        setenv("PIXTIMER_PROOF_SEED", bad, 1);
        problem = nullptr;
        EXPECT_FALSE(choose_proof_seed(&seed, &problem)) << bad;
        EXPECT_STREQ(problem, "PIXTIMER_PROOF_SEED: not a number from 0 to 4294967295");
    }
    unsetenv("PIXTIMER_PROOF_SEED");
    EXPECT_TRUE(choose_proof_seed(&seed, &problem));
}

TEST(PixelProof, ChecksTurnedOffLeaveTheCellsNotChecked) {
    const TimedCycle cycle = run_six(mode_640x480x16, 7, [](TimedCycle& c) { c.proof.checks = false; });
    for (int t = 0; t < test_count; ++t) {
        EXPECT_FALSE(proof_of(cycle, t).checked);
        EXPECT_TRUE(proof_of(cycle, t).probes.empty());
    }
}

TEST(PixelProof, EachPlantedFaultMakesItsOwnCellUnverifiedAndSaysSo) {
    for (const planted_faults::Fault& fault : planted_faults::faults) {
        for (int16_t mode : {mode_640x480x16, mode_1024x768x256}) {
            SCOPED_TRACE(std::string(fault.what) + ", mode " + std::to_string(mode));
            testing::internal::CaptureStderr();
            const TimedCycle cycle = run_six(mode, 3, [&](TimedCycle&) { fault.plant(); });
            const std::string said = testing::internal::GetCapturedStderr();
            for (int t = 0; t < test_count; ++t) {
                SCOPED_TRACE(timed_tests[t].name);
                const TestProof& p = proof_of(cycle, t);
                EXPECT_EQ(p.verified, t != fault.test);
                if (t != fault.test) continue;
                // Every check sees it, the probes' included.
                EXPECT_FALSE(p.final_check.passed);
                ASSERT_TRUE(p.final_check.difference);
                for (const ProofCheck& probe : p.probes) EXPECT_FALSE(probe.passed);
            }
            // One line, for the faulty cell, with its first differing pixel.
            const PixelDifference& d = *proof_of(cycle, fault.test).probes.front().difference;
            const std::string expected =
                "pixtimer: wrong pixels in the " + std::string(timed_tests[fault.test].name) + " test, " +
                std::to_string(cycle.mode.width) + " x " + std::to_string(cycle.mode.height) + " x " +
                std::to_string(cycle.mode.colour_count) + ", pass 1, after burst " +
                std::to_string(proof_of(cycle, fault.test).probes.front().burst) + " (a probe, ";
            EXPECT_EQ(said.rfind(expected, 0), 0U) << said;
            EXPECT_NE(said.find("first at (" + std::to_string(d.x) + ", " + std::to_string(d.y) + "), expected " +
                                std::to_string(d.expected) + ", found " + std::to_string(d.found) + "\n"),
                      std::string::npos)
                << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
        }
    }
}

}  // namespace
