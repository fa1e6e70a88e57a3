// What the benchmark tells the displays of a run (where it stands, its waits, its time left), the plan the time
// left comes from, and the variables that cannot be run with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/driver.h"
#include "control/progress.h"
#include "control_fixture.h"
#include "platform/display/status.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

using control_test::Args;
using control_test::exit_code_of;

class RunStatusTest : public control_test::ControlTest {};

// The seconds of "about N s left" in a status line (N min: -N), or 0 when
// there is none.
int seconds_left(const std::string& line) {
    const size_t at = line.rfind("about ");
    if (at == std::string::npos) return 0;
    if (line.find(" s left", at) != std::string::npos) return std::atoi(line.c_str() + at + 6);
    if (line.find(" min left", at) != std::string::npos) return -std::atoi(line.c_str() + at + 6);
    return 0;
}

// A whole run of two modes and two passes on the virtual clock: the status
// line at every clock reading and every wait in graphics mode, each new line
// once. The opening's countdown, every test of every mode and pass with its
// numbers, the rate of the test before, the pauses; the time left from the
// plan of the settings down, never up by more than a test's second, and
// nothing left at the end.
TEST_F(RunStatusTest, WholeRunOfTwoModesAndTwoPassesOnTheVirtualClock) {
    std::vector<std::string> lines;
    const auto sample = [&] {
        const gfx::ModeDescription* m = gfx::current_mode();
        if (m == nullptr) return;
        const std::string line = status_line(current_status(m->width, m->height, m->colours));
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    };
    seams::on_clock_reading(sample);
    seams::on_wait([&](const seams::Wait&) { sample(); });
    Args args{"S", "1", "E", "1", "R", "640", "P", "2"};
    EXPECT_EQ(exit_code_of([&] { pixtimer_main(args.argc(), args.argv()); }), -1) << console();
    ASSERT_FALSE(lines.empty());

    // 20 s of opening, four test screens' banners of 4.8 s, four times six
    // tests of a second, the pauses of one second after 16 colours, and
    // after 256 colours two and the scroll: 75.2 s.
    EXPECT_EQ(lines.front(), "Warning: flashing repetitive patterns  tests start in 20 s  about 1 min left");
    const auto has = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    const char* labels[] = {"Putimage", "Ellipse", "Rectangle Fill", "Set Pixel", "Draw Line", "Get/Put Image"};
    for (const char* mode : {"640 x 480 x 16  mode 1/2", "640 x 480 x 256  mode 2/2"})
        for (const char* pass : {"pass 1/2", "pass 2/2"}) {
            const std::string at = std::string(mode) + "  " + pass + "  ";
            for (int t = 0; t < 6; ++t) {
                std::string start = at + "test " + std::to_string(t + 1) + "/6  " + labels[t] + " 0.0/1 s  ";
                if (t > 0) start += labels[t - 1];
                EXPECT_TRUE(has(start)) << start;
            }
            EXPECT_TRUE(has(at + "test 6/6  Get/Put Image ")) << "the last rate, at the pause";
            EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) {
                                       return l.rfind(at, 0) == 0 && l.find("going on in 1 s") != std::string::npos;
                                   }),
                      lines.end())
                << at;
        }

    int previous = 0;
    for (const std::string& line : lines) {
        const int left = seconds_left(line);
        ASSERT_NE(left, 0) << "no time left, or none: " << line;
        if (previous > 0 && left > 0) {
            EXPECT_LE(left, previous + 1) << line;
        }
        if (previous < 0 && left < 0) {
            EXPECT_LE(-left, -previous) << line;
        }
        previous = left;
    }
    EXPECT_GT(previous, 0);
    EXPECT_LE(previous, 5) << "the last pause of the run";
    EXPECT_EQ(current_status(640, 480, 16).left_ms, 0) << "nothing left once the run is done";
}

// The plan from the settings alone: the opening screen (none without waits),
// the test screen's banner of 4.8 s a mode and pass (none without waits), six
// tests of the run seconds, the end of pass (its pause; after 256 colours two
// pauses and the three-second scroll; after a key wait pauses of one second).
// All six modes at the defaults: 7 min 43 s, as measured on a real run.
TEST(ProgressPlan, WholeRunFromTheSettings) {
    const auto settings = [](int32_t seconds, int32_t ending, int32_t passes, int32_t res800, int32_t colours256) {
        RunSettings s;
        s.run_seconds = seconds;
        s.ending_delay = ending;
        s.passes = passes;
        s.res800 = res800;
        s.colours256 = colours256;
        return s;
    };
    RunSettings all_modes;
    all_modes.res800 = all_modes.res1024 = 1;
    const struct {
        const char* name;
        RunSettings settings;
        int64_t ms;
        int32_t modes;
    } cases[] = {
        {"the defaults", RunSettings{}, 20000 + 2 * 4800 + (60 + 5 + 60 + 13) * 1000, 2},
        {"no waits", settings(1, 0, 1, 0, 256), 12 * 1000, 2},
        {"key waits, 16 colours only, three passes", settings(2, -1, 3, 0, 0), 20000 + 3 * (4800 + 12000 + 1000), 1},
        {"two resolutions, two passes", settings(10, 3, 2, 1, 256), 20000 + 8 * 4800 + (8 * 60 + 4 * 3 + 4 * 9) * 1000,
         4},
        {"all six modes", all_modes, 20000 + 6 * 4800 + (6 * 60 + 3 * 5 + 3 * 13) * 1000, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgressModel model(c.settings);
        EXPECT_EQ(model.planned_ms(), c.ms);
        EXPECT_EQ(model.modes(), c.modes);
    }
}

// A run whose tests each take 300 ms beyond their seconds and whose end of
// pass waits for a key: the estimate learns the overrun, stands still at the
// key wait, never rises by more than a test's seconds, and is 0 at the end.
TEST(ProgressPlan, CorrectedAsTheRunGoes) {
    RunSettings s;
    s.run_seconds = 2;
    s.ending_delay = -1;
    s.colours256 = 0;
    s.passes = 2;
    ProgressModel model(s);
    uint32_t now = 0, keys = 0;
    int64_t last = -1;
    const auto step = [&](ProgressModel::Step kind, uint32_t takes, uint32_t key_wait) {
        model.begin(kind, now, keys);
        const int64_t at_start = model.left_ms(now, keys);
        if (last >= 0) {
            EXPECT_LE(at_start, last + 2000);
        }
        for (uint32_t t = 0; t < takes; t += 100) {
            EXPECT_LE(model.left_ms(now + t, keys), at_start) << "rises inside a step";
        }
        now += takes;
        keys += key_wait;
        now += key_wait;
        last = model.left_ms(now, keys);
    };
    EXPECT_EQ(model.planned_ms(), 20000 + 2 * (4800 + 12000 + 1000));
    step(ProgressModel::Step::opening, 24800, 0);
    EXPECT_EQ(model.left_ms(now, keys), 2 * 12000 + 1000 + 4800 + 1000);
    for (int t = 0; t < 6; ++t) step(ProgressModel::Step::test, 2300, 0);
    const int64_t before_key = model.left_ms(now, keys);
    // A minute before the key, then the pause and the next test screen.
    step(ProgressModel::Step::end_of_pass, 5800, 60000);
    EXPECT_EQ(model.left_ms(now - 60000, keys - 60000), before_key - 5800);
    // The second pass: six tests and the end of pass, each test as the first.
    const ProgressModel::Estimate e = model.begin(ProgressModel::Step::test, now, keys);
    EXPECT_EQ(e.step_ms, 2300);
    EXPECT_EQ(e.rest_ms, 5 * 2300 + 1000);
    now += 2300;
    for (int t = 1; t < 6; ++t) step(ProgressModel::Step::test, 2300, 0);
    step(ProgressModel::Step::end_of_pass, 1000, 0);
    EXPECT_EQ(model.left_ms(now, keys), 0);
    model.end();
    EXPECT_EQ(model.left_ms(now + 5000, keys), 0);
}

// A step the plan does not hold (the run went another way) is taken as done:
// no estimate goes below 0 or up past the bound.
TEST(ProgressPlan, StepsBeyondThePlan) {
    RunSettings s;
    s.run_seconds = 1;
    s.ending_delay = 0;
    s.colours256 = 0;
    ProgressModel model(s);
    model.begin(ProgressModel::Step::opening, 0, 0);
    for (int t = 0; t < 6; ++t) model.begin(ProgressModel::Step::test, 1000u * static_cast<uint32_t>(t), 0);
    model.begin(ProgressModel::Step::end_of_pass, 6000, 0);
    EXPECT_EQ(model.begin(ProgressModel::Step::test, 6000, 0), ProgressModel::Estimate{});
    EXPECT_EQ(model.left_ms(9000, 0), 0);
}

// PIXTIMER_DISPLAY and PIXTIMER_PROGRESS are checked before anything runs;
// what is wrong is said on standard error, never in the console text.
TEST_F(RunStatusTest, UnknownDisplayOrProgressEndsBeforeAnything) {
    const struct {
        const char* variable;
        const char* value;
        const char* message;
    } cases[] = {
        {"PIXTIMER_DISPLAY", "foo", "PIXTIMER_DISPLAY=foo: unknown display (window, terminal or none)\n"},
        {"PIXTIMER_PROGRESS", "lines", "PIXTIMER_PROGRESS=lines: unknown progress (line, tests or none)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        seams::reset();
        seams::capture_console();
        const char* saved = std::getenv(c.variable);
        const std::string old = saved != nullptr ? saved : "";
        setenv(c.variable, c.value, 1);
        Args args{"S", "1", "E", "0"};
        testing::internal::CaptureStderr();
        const int code = exit_code_of([&] { pixtimer_main(args.argc(), args.argv()); });
        const std::string errors = testing::internal::GetCapturedStderr();
        if (saved != nullptr)
            setenv(c.variable, old.c_str(), 1);
        else
            unsetenv(c.variable);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(errors, c.message);
        EXPECT_EQ(console(), "");
        EXPECT_TRUE(seams::mode_calls().empty());
        EXPECT_FALSE(std::filesystem::exists("VideoLOG.txt"));
    }
}

}  // namespace
