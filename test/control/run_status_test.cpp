// What the benchmark tells the displays of a run (pass, test, seconds), and a named display that cannot run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/draw/adapter.h"
#include "control_fixture.h"
#include "control/driver.h"
#include "platform/draw/graphics.h"
#include "seams.h"
#include "platform/display/status.h"

namespace {

using control_test::Args;
using control_test::exit_code_of;

class RunStatusTest : public control_test::ControlTest {};

// The status line at every clock reading in graphics mode, each new line once.
TEST_F(RunStatusTest, ScriptedRunShowsPassTestAndSecondsOnTheVirtualClock) {
    std::vector<std::string> lines;
    seams::on_clock_reading([&] {
        const gfx::ModeDescription* m = gfx::current_mode();
        if (m == nullptr) return;
        const std::string line = status_line(current_status(m->width, m->height, m->colours));
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    });
    Args args{"S", "1", "E", "0", "R", "640", "C", "16", "P", "2"};
    EXPECT_EQ(exit_code_of([&] { pixtimer_main(args.argc(), args.argv()); }), -1) << console();

    // 250 ms a reading: the start reading at 0.0, then one a burst until the
    // run second has passed.
    std::vector<std::string> want;
    for (const char* pass : {"pass 1/2", "pass 2/2"}) {
        const std::string mode = std::string("640 x 480 x 16  ") + pass;
        for (const char* test : {"Putimage", "Ellipse", "Rectangle Fill", "Set Pixel", "Draw Line", "Get/Put Image"})
            for (const char* seconds : {"0.0", "0.2", "0.5", "0.7", "1.0"})
                want.push_back(mode + "  " + test + "  " + seconds + " / 1 s");
    }
    EXPECT_EQ(lines, want);
}

TEST_F(RunStatusTest, NamedDisplayThatCannotRunEndsBeforeAnything) {
    const char* saved = std::getenv("PIXTIMER_DISPLAY");
    const std::string old = saved != nullptr ? saved : "";
    setenv("PIXTIMER_DISPLAY", "foo", 1);
    Args args{"S", "1", "E", "0"};
    const int code = exit_code_of([&] { pixtimer_main(args.argc(), args.argv()); });
    if (saved != nullptr)
        setenv("PIXTIMER_DISPLAY", old.c_str(), 1);
    else
        unsetenv("PIXTIMER_DISPLAY");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(console(), "PIXTIMER_DISPLAY=foo: unknown display (window, terminal or none)\n");
    EXPECT_TRUE(seams::mode_calls().empty());
    EXPECT_FALSE(std::filesystem::exists("VideoLOG.txt"));
}

}  // namespace
