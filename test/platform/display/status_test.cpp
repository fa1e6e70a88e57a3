// The run's status the displays show, how it reaches them, and the choice of the display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/status.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/clock.h"
#include "seams.h"

namespace {

DisplayStatus status_of(int width, int height, int colours, int32_t pass, int32_t passes, const char* test,
                        int32_t run_seconds, uint32_t elapsed_ms) {
    DisplayStatus s;
    s.width = width;
    s.height = height;
    s.colours = colours;
    s.pass = pass;
    s.passes = passes;
    std::snprintf(s.test, sizeof s.test, "%s", test);
    s.run_seconds = run_seconds;
    s.elapsed_ms = elapsed_ms;
    return s;
}

TEST(RunStatus, LineAndTitleTexts) {
    const struct {
        const char* name;
        DisplayStatus status;
        const char* line;
        const char* title;
    } cases[] = {
        {"a test being timed", status_of(640, 480, 16, 1, 1, "Ellipse", 10, 3250),
         "640 x 480 x 16  pass 1/1  Ellipse  3.2 / 10 s", "PIXTIMER 640 x 480 x 16 - Ellipse 3 / 10 s"},
        {"between tests", status_of(800, 600, 256, 2, 3, "", 0, 0), "800 x 600 x 256  pass 2/3",
         "PIXTIMER 800 x 600 x 256 - pass 2/3"},
        {"several passes, a test", status_of(1024, 768, 16, 3, 12, "Rectangle Fill", 600, 599999),
         "1024 x 768 x 16  pass 3/12  Rectangle Fill  599.9 / 600 s",
         "PIXTIMER 1024 x 768 x 16 - pass 3/12 - Rectangle Fill 599 / 600 s"},
        {"the last burst runs past the run seconds", status_of(640, 480, 256, 1, 1, "Get/Put Image", 1, 1300),
         "640 x 480 x 256  pass 1/1  Get/Put Image  1.3 / 1 s", "PIXTIMER 640 x 480 x 256 - Get/Put Image 1 / 1 s"},
        {"no pass set yet", status_of(640, 480, 16, 0, 0, "", 0, 0), "640 x 480 x 16", "PIXTIMER 640 x 480 x 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status_line(c.status), c.line);
        EXPECT_EQ(status_title(c.status), c.title);
    }
}

// What the benchmark sets, with the test's seconds on the clock: reading
// them costs no clock reading of the benchmark's.
TEST(RunStatus, TestSecondsRunOnTheClockFromWhenTheTestWasSet) {
    seams::reset();
    seams::use_virtual_clock(100);
    clock_ms();
    status_set_pass(2, 5);
    status_set_test("Set Pixel", 10);
    for (int i = 0; i < 7; ++i) clock_ms();
    const uint32_t readings = seams::clock_readings();
    EXPECT_EQ(status_line(current_status(640, 480, 16)), "640 x 480 x 16  pass 2/5  Set Pixel  0.7 / 10 s");
    EXPECT_EQ(seams::clock_readings(), readings);
    status_clear_test();
    EXPECT_EQ(status_line(current_status(640, 480, 16)), "640 x 480 x 16  pass 2/5");
    seams::reset();
    EXPECT_EQ(status_line(current_status(640, 480, 16)), "640 x 480 x 16");
}

// A display that keeps what it was handed.
class RecordingDisplay final : public Display {
public:
    struct Log {
        std::vector<std::string> calls;
    };
    explicit RecordingDisplay(Log* log) : log_(log) {}
    const char* name() const override { return "recording"; }
    bool show(int, int, const char*) override { return true; }
    void hide() override {}
    void set_status(const DisplayStatus& s) override { log_->calls.push_back("status " + status_line(s)); }
    void present(const uint8_t*, int width, int height, int, const uint32_t*) override {
        log_->calls.push_back("present " + std::to_string(width) + "x" + std::to_string(height));
    }
    bool next_key(int*) override { return false; }
    bool close_requested() override { return false; }

private:
    Log* log_;
};

TEST(RunStatus, EveryPictureComesWithTheStatusOfItsMode) {
    seams::reset();
    seams::use_virtual_clock(0);
    RecordingDisplay::Log log;
    seams::use_display(std::make_unique<RecordingDisplay>(&log));
    status_set_pass(1, 2);
    ASSERT_NE(select_mode(mode_800x600x256), 0);
    status_set_test("Draw Line", 1);
    sleep_seconds(1);
    service_display(true);
    const std::vector<std::string> want = {"status 800 x 600 x 256  pass 1/2", "present 800x600",
                                           "status 800 x 600 x 256  pass 1/2  Draw Line  1.0 / 1 s", "present 800x600"};
    EXPECT_EQ(log.calls, want);
    log.calls.clear();
    select_mode(mode_text_startup);
    service_display(true);
    EXPECT_EQ(log.calls.size(), 2u) << "text mode hands over nothing but the last picture of the mode";
    seams::reset();
}

// PIXTIMER_DISPLAY for one test, put back afterwards, as are the desktop's variables.
class DisplayVariable {
public:
    DisplayVariable(const char* value) {
        for (const char* name : {"PIXTIMER_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v != nullptr, v != nullptr ? v : ""});
            unsetenv(name);
        }
        if (value != nullptr) setenv("PIXTIMER_DISPLAY", value, 1);
    }
    ~DisplayVariable() {
        for (const auto& v : saved_) {
            if (v.set)
                setenv(v.name, v.value.c_str(), 1);
            else
                unsetenv(v.name);
        }
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// Standard output here is not a terminal (ctest reads it) and no desktop is
// named: only "none" and the default can run.
TEST(DisplayChoice, UnknownOrImpossibleDisplaysAreRefusedWithTheirReason) {
    seams::reset();
#ifdef PIXTIMER_HAVE_SDL
    const std::string no_window =
        "PIXTIMER_DISPLAY=window: no desktop to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
#else
    const std::string no_window =
        "PIXTIMER_DISPLAY=window: this build has no window display (SDL2 was not found when it was built)";
#endif
#ifdef PIXTIMER_HAVE_CHAFA
    const std::string no_terminal = "PIXTIMER_DISPLAY=terminal: standard output is not a terminal";
#else
    const std::string no_terminal =
        "PIXTIMER_DISPLAY=terminal: this build has no terminal display (libchafa was not found when it was built)";
#endif
    const struct {
        const char* value;
        std::string problem;  // empty: accepted
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"none", ""},
        {"foo", "PIXTIMER_DISPLAY=foo: unknown display (window, terminal or none)"},
        {"Terminal", "PIXTIMER_DISPLAY=Terminal: unknown display (window, terminal or none)"},
        {"headless", "PIXTIMER_DISPLAY=headless: unknown display (window, terminal or none)"},
        {"window", no_window},
        {"terminal", no_terminal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        DisplayVariable variable(c.value);
        const char* problem = display_choice_problem();
        EXPECT_EQ(problem != nullptr ? std::string(problem) : std::string(), c.problem);
        EXPECT_STREQ(current_display().name(), "headless");
    }
    seams::reset();
}

}  // namespace
