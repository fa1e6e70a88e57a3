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
#include "platform/runtime/keyboard.h"
#include "seams.h"

namespace {

// Builds a status with the mode, pass and timed test filled in; the other fields keep their
// defaults, so no mode number, earlier rate, wait or time left appears in the texts. An empty test
// name means that no test is running.
DisplayStatus status_of(int width, int height, int colours, int32_t pass, int32_t passes, const char* test,
                        int32_t run_seconds, uint32_t elapsed_ms) {
    DisplayStatus s;
    s.width = width;
    s.height = height;
    s.colours = colours;
    s.pass = pass;
    s.passes = passes;
    // The name goes into a fixed-size array: snprintf cuts a longer label to fit and still ends it
    // with a zero byte.
    std::snprintf(s.test, sizeof s.test, "%s", test);
    s.run_seconds = run_seconds;
    s.elapsed_ms = elapsed_ms;
    return s;
}

// The whole run's place: the mode of how many, the test of how many, the
// time left.
DisplayStatus in_run(DisplayStatus s, int32_t mode, int32_t modes, int32_t test, int64_t left_ms) {
    // The status comes in by value and goes back changed, so these helpers can be nested around
    // status_of without altering the caller's copy.
    s.mode = mode;
    s.modes = modes;
    s.test_number = test;
    // Test number 0 stands for no running test, so the count of tests is then 0 as well and the
    // texts leave out "test n/6".
    s.tests = test > 0 ? 6 : 0;
    s.left_ms = left_ms;
    return s;
}

// Fills in the test that ended last, in fields apart from those of the running test: one status
// can hold both, as when Rectangle Fill is timed while the rate of Ellipse is still shown.
DisplayStatus finished(DisplayStatus s, const char* test, int32_t number, double rate) {
    std::snprintf(s.result_test, sizeof s.result_test, "%s", test);
    s.result_number = number;
    s.result_tests = 6;
    s.result = rate;
    return s;
}

// Adds a wait with its planned length and the time already spent in it. The texts show what
// remains, rounded up: 20 s less 3500 ms is 16.5 s, shown as 17 s. A key wait has no planned
// length, so its seconds are 0.
DisplayStatus waiting(DisplayStatus s, StatusWait kind, int32_t seconds, uint32_t elapsed_ms) {
    s.wait = kind;
    s.wait_seconds = seconds;
    s.wait_elapsed_ms = elapsed_ms;
    return s;
}

// Pins both texts for the same status. Elapsed time is cut, not rounded: 3250 ms gives 3.2 in the
// line and 3 in the title, and 599999 ms stays 599.9 and 599. The title also leaves out a single
// pass, and a pause appears only in the line.
TEST(RunStatus, LineAndTitleTexts) {
    const DisplayStatus between = status_of(640, 480, 256, 1, 1, "", 0, 0);
    const struct {
        const char* name;
        DisplayStatus status;
        const char* line;
        const char* title;
    } cases[] = {
        {"a test being timed", status_of(640, 480, 16, 1, 1, "Ellipse", 10, 3250),
         "640 x 480 x 16  pass 1/1  Ellipse 3.2/10 s", "PIXTIMER 640 x 480 x 16 - Ellipse 3/10 s"},
        {"between tests", status_of(800, 600, 256, 2, 3, "", 0, 0), "800 x 600 x 256  pass 2/3",
         "PIXTIMER 800 x 600 x 256 - pass 2/3"},
        {"several passes, a test", status_of(1024, 768, 16, 3, 12, "Rectangle Fill", 600, 599999),
         "1024 x 768 x 16  pass 3/12  Rectangle Fill 599.9/600 s",
         "PIXTIMER 1024 x 768 x 16 - pass 3/12 - Rectangle Fill 599/600 s"},
        {"the last burst runs past the run seconds", status_of(640, 480, 256, 1, 1, "Get/Put Image", 1, 1300),
         "640 x 480 x 256  pass 1/1  Get/Put Image 1.3/1 s", "PIXTIMER 640 x 480 x 256 - Get/Put Image 1/1 s"},
        {"no pass set yet", status_of(640, 480, 16, 0, 0, "", 0, 0), "640 x 480 x 16", "PIXTIMER 640 x 480 x 16"},
        {"the whole run's place", in_run(status_of(640, 480, 16, 1, 3, "Ellipse", 10, 4100), 3, 6, 2, 250000),
         "640 x 480 x 16  mode 3/6  pass 1/3  test 2/6  Ellipse 4.1/10 s  about 4 min left",
         "PIXTIMER 640 x 480 x 16 - mode 3/6 - pass 1/3 - test 2/6 Ellipse 4/10 s - about 4 min left"},
        {"a finished test's rate until the next ends",
         in_run(finished(between, "Set Pixel", 4, 123.456), 2, 2, 0, 30000),
         "640 x 480 x 256  mode 2/2  pass 1/1  test 4/6  Set Pixel 123.46 M pixels/s  about 30 s left",
         "PIXTIMER 640 x 480 x 256 - mode 2/2 - about 30 s left"},
        {"the opening screen: no mode runs yet",
         waiting(in_run(status_of(640, 480, 16, 1, 1, "", 0, 0), 1, 2, 0, 157000), StatusWait::opening, 20, 3500),
         "Warning: flashing repetitive patterns  tests start in 17 s  about 3 min left",
         "PIXTIMER tests start in 17 s - about 3 min left"},
        {"a key wait", waiting(finished(between, "Get/Put Image", 6, 9.5), StatusWait::key, 0, 60000),
         "640 x 480 x 256  pass 1/1  test 6/6  Get/Put Image 9.50 M pixels/s  press any key",
         "PIXTIMER 640 x 480 x 256 - press any key"},
        {"a pause", waiting(between, StatusWait::pause, 5, 999), "640 x 480 x 256  pass 1/1  going on in 5 s",
         "PIXTIMER 640 x 480 x 256"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the two checks below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status_line(c.status), c.line);
        EXPECT_EQ(status_title(c.status), c.title);
    }
}

// A line too long for the terminal takes its short forms, then leaves out
// its least telling parts first (the mode's number, the test's and a single
// pass's, several passes, the rate of the test before, the time left, the
// mode), keeps what is being timed or awaited, and cuts what still does not
// fit: never longer than the width, down to a terminal of one column.
TEST(RunStatus, LineFitsTheWidthByLeavingOutThenCutting) {
    // 7000000 ms is 116.7 minutes, rounded to 117, hence "1 h 57 min left" in the rows below.
    // Twelve passes make the pass part worth keeping longer than a single pass would be.
    const DisplayStatus timed =
        in_run(status_of(1024, 768, 256, 12, 12, "Get/Put Image", 600, 599900), 6, 6, 6, 7000000);
    // While a key is awaited, "press any key" is the part that must survive: the rate goes at
    // width 39, the mode at 19, and only at 5 is the text itself cut.
    const DisplayStatus key =
        waiting(finished(status_of(640, 480, 16, 1, 1, "", 0, 0), "Get/Put Image", 6, 12.3), StatusWait::key, 0, 0);
    // Both a running test and an earlier rate, to show which goes first. At width 60 the line
    // without its test number would still take 64 columns, so the rate is dropped too and 47
    // remain.
    const DisplayStatus after = finished(
        in_run(status_of(640, 480, 16, 1, 1, "Rectangle Fill", 10, 4100), 1, 2, 3, 80000), "Ellipse", 2, 123.456);
    // Width 0 means no limit and gives the long forms. For the first status at width 79, the short
    // form with its mode number would take 88 columns; without it the line takes 78 and fits. At
    // 19 the text is cut right after "599.9".
    const struct {
        const DisplayStatus* status;
        int width;
        const char* line;
    } cases[] = {
        {&timed, 0,
         "1024 x 768 x 256  mode 6/6  pass 12/12  test 6/6  Get/Put Image 599.9/600 s  about 1 h 57 min left"},
        {&timed, 79, "1024x768x256  pass 12/12  test 6/6  Get/Put Image 599.9/600 s  1 h 57 min left"},
        {&timed, 72, "1024x768x256  pass 12/12  Get/Put Image 599.9/600 s  1 h 57 min left"},
        {&timed, 60, "1024x768x256  Get/Put Image 599.9/600 s  1 h 57 min left"},
        {&timed, 45, "1024x768x256  Get/Put Image 599.9/600 s"},
        {&timed, 19, "Get/Put Image 599.9"},
        {&timed, 1, "G"},
        {&after, 0,
         "640 x 480 x 16  mode 1/2  pass 1/1  test 3/6  Rectangle Fill 4.1/10 s  Ellipse 123.46 M pixels/s  about 1 "
         "min left"},
        {&after, 79, "640x480x16  test 3/6  Rectangle Fill 4.1/10 s  Ellipse 123.46M  1 min left"},
        {&after, 60, "640x480x16  Rectangle Fill 4.1/10 s  1 min left"},
        {&key, 79, "640x480x16  pass 1/1  test 6/6  Get/Put Image 12.30M  press any key"},
        {&key, 39, "640x480x16  press any key"},
        {&key, 19, "press any key"},
        {&key, 5, "press"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string line = status_line(*c.status, c.width);
        EXPECT_EQ(line, c.line);
        // With width 0 there is no bound to check, only the text.
        if (c.width > 0) {
            EXPECT_LE(line.size(), static_cast<size_t>(c.width));
        }
    }
    // A long label together with two-digit mode numbers and a time left of 596 hours makes a long
    // title, which must still keep within title_limit.
    const DisplayStatus long_label = status_of(640, 480, 16, 1, 1, "a label thirty-one bytes long..", 1, 0);
    EXPECT_LE(status_title(in_run(long_label, 99, 99, 6, INT32_MAX)).size(), title_limit);
}

TEST(RunStatus, TimeLeftInSecondsMinutesAndHours) {
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "about 0 s left"},
        {1, "about 1 s left"},
        {59000, "about 59 s left"},
        {59001, "about 1 min left"},
        {89000, "about 1 min left"},
        {90000, "about 2 min left"},
        {3569000, "about 59 min left"},
        {3570000, "about 1 h 00 min left"},
        {25500000, "about 7 h 05 min left"},
        {-5, "about 0 s left"},
    };
    for (const auto& c : cases) EXPECT_EQ(time_left_text(c.ms), c.text) << c.ms;
}

// What the benchmark sets, with the test's seconds on the clock: reading
// them costs no clock reading of the benchmark's.
TEST(RunStatus, TestSecondsRunOnTheClockFromWhenTheTestWasSet) {
    // The status and the seams are state shared by the whole program, so each test that touches
    // them resets them before and after.
    seams::reset();
    seams::use_virtual_clock(100);
    clock_ms();
    status_set_pass(2, 5);
    status_set_test("Set Pixel", 10);
    // Each reading moves the virtual clock on by 100 ms, so seven of them put the test at 0.7 s.
    for (int i = 0; i < 7; ++i) clock_ms();
    // Taken before the status is asked for, so that the comparison below catches a clock reading
    // made by current_status.
    const uint32_t readings = seams::clock_readings();
    EXPECT_EQ(status_line(current_status(640, 480, 16)), "640 x 480 x 16  pass 2/5  Set Pixel 0.7/10 s");
    EXPECT_EQ(seams::clock_readings(), readings);
    // Clearing the test leaves the pass in place; only the reset below removes that too.
    status_clear_test();
    EXPECT_EQ(status_line(current_status(640, 480, 16)), "640 x 480 x 16  pass 2/5");
    seams::reset();
    EXPECT_EQ(status_line(current_status(640, 480, 16)), "640 x 480 x 16");
}

// The time left counts the step down on the clock, never below what comes
// after it, and stands still while a key is awaited; the waits say so for as
// long as they last, a pause inside the opening's countdown staying the
// countdown.
TEST(RunStatus, TimeLeftCountsDownAndStopsAtKeyWaits) {
    seams::reset();
    seams::use_virtual_clock(100);
    EXPECT_EQ(current_status(640, 480, 16).left_ms, -1) << "unknown before it is set";
    // The first value is the time for what follows the step, the second the step itself. After 4 s
    // of sleep, 60000 + 10000 - 4000 = 66000 ms are left.
    status_set_time_left(60000, 10000);
    sleep_seconds(4);
    EXPECT_EQ(current_status(640, 480, 16).left_ms, 66000);
    int64_t during_key = -1;
    StatusWait kind = StatusWait::none;
    // Gives wait_key a key to return with, so the test doesn't block.
    seams::script_keys({'x'});
    seams::on_wait([&](const seams::Wait& w) {
        // Sleeps reach this hook as well, so anything but the key wait is passed over, including
        // the sleep made a few lines below.
        if (w.kind != seams::Wait::key) return;
        seams::use_virtual_clock(100);  // nobody at the keyboard for a while
        sleep_whole_seconds(100);
        during_key = current_status(640, 480, 16).left_ms;
        kind = current_status(640, 480, 16).wait;
    });
    wait_key();
    EXPECT_EQ(kind, StatusWait::key);
    // The 100 s spent at the key are not taken off the step; status_key_wait_ms counts them
    // instead.
    EXPECT_EQ(during_key, 66000);
    EXPECT_EQ(current_status(640, 480, 16).wait, StatusWait::none);
    EXPECT_EQ(status_key_wait_ms(), 100000u);
    // 4 s and 7 s make 11 s, one more than the step's 10 s, so the time left stops at 60000 ms
    // instead of going on to 59000.
    sleep_seconds(7);
    EXPECT_EQ(current_status(640, 480, 16).left_ms, 60000) << "the step is over: what comes after it";

    StatusWait in_sleep = StatusWait::none;
    // Replaces the hook above and notes which wait the status reports while a sleep is under way;
    // afterwards the status would already be back to none.
    seams::on_wait([&](const seams::Wait&) { in_sleep = current_status(640, 480, 16).wait; });
    ASSERT_TRUE(status_begin_wait(StatusWait::opening, 20));
    sleep_seconds(20);
    EXPECT_EQ(in_sleep, StatusWait::opening);
    status_end_wait();
    // The same kind of sleep with no countdown open around it is reported as a pause.
    sleep_seconds(3);
    EXPECT_EQ(in_sleep, StatusWait::pause);
    EXPECT_EQ(current_status(640, 480, 16).wait, StatusWait::none);
    seams::reset();
}

// A display that keeps what it was handed.
class RecordingDisplay final : public Display {
public:
    // Kept outside the display because the display's ownership is handed over to the seam; the
    // test reads the calls here and must keep the log alive as long as the display.
    struct Log {
        std::vector<std::string> calls;
    };
    explicit RecordingDisplay(Log* log) : log_(log) {}
    const char* name() const override { return "recording"; }
    bool show(int, int, const char*) override { return true; }
    void hide() override {}
    // Stores the status as its line of text, so that one list shows both what was handed over and
    // in which order.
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
    // With a step of 0, clock readings don't move the time; only the sleep does, which makes the
    // elapsed time exactly 1.0 s.
    seams::use_virtual_clock(0);
    RecordingDisplay::Log log;
    seams::use_display(std::make_unique<RecordingDisplay>(&log));
    status_set_pass(1, 2);
    ASSERT_NE(select_mode(mode_800x600x256), 0);
    status_set_test("Draw Line", 1);
    sleep_seconds(1);
    service_display(true);
    // Selecting the mode hands over a first picture by itself. Setting the test and sleeping add
    // no calls; the next pair comes from service_display. In each pair the status precedes its
    // picture.
    const std::vector<std::string> want = {"status 800 x 600 x 256  pass 1/2", "present 800x600",
                                           "status 800 x 600 x 256  pass 1/2  Draw Line 1.0/1 s", "present 800x600"};
    EXPECT_EQ(log.calls, want);
    log.calls.clear();
    select_mode(mode_text_startup);
    service_display(true);
    // Two calls are one status and its picture.
    EXPECT_EQ(log.calls.size(), 2u) << "text mode hands over nothing but the last picture of the mode";
    seams::reset();
}

// PIXTIMER_DISPLAY for one test, put back afterwards, as are the desktop's variables.
class DisplayVariable {
public:
    // Saves and unsets all four variables before setting the one under test, so a desktop named in
    // the environment can't change the result. A null value leaves PIXTIMER_DISPLAY unset, while
    // an empty string sets it to empty.
    DisplayVariable(const char* value) {
        for (const char* name : {"PIXTIMER_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* v = std::getenv(name);
            // Whether the variable was set is kept apart from its value, since unset and empty
            // must be restored differently. The value is copied because the pointer from getenv
            // may not stay valid once the environment changes.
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
    // A copy would restore the environment a second time, perhaps in the middle of another case.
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
    // The refusal texts depend on the libraries the build found, so the expected reasons are
    // chosen by the same macros.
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
    // Unset, empty and "none" are all accepted. Names are matched by case, so "Terminal" is
    // refused, and so is "headless", although that is the name the display itself reports.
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
        // Must come before the choice is asked for; it lasts for one round of the loop, so each
        // row starts from the restored environment.
        DisplayVariable variable(c.value);
        const char* problem = display_choice_problem();
        // A null pointer means the choice was accepted; it is turned into an empty string, as a
        // std::string can't be built from null.
        EXPECT_EQ(problem != nullptr ? std::string(problem) : std::string(), c.problem);
        // Holds for the refused rows too: a bad choice leaves the headless display in use.
        EXPECT_STREQ(current_display().name(), "headless");
    }
    seams::reset();
}

}  // namespace
