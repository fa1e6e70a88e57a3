// The end-of-pass screen: nothing, a pause, a key wait, the banner sequence.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "timed_fixture.h"

namespace {

using timed_fixture::enter_mode;
using timed_fixture::screen_area;
using timed_fixture::shows_text;
using timed_fixture::whole_screen;
using Kind = seams::Wait::Kind;

// The text line of the banner at 640 x 480 (interior 44, 224 to 596, 244,
// text height 24), and the scroll area's right end x0 + 27 x 15.
constexpr int32_t line_left = 44, line_top = 222, line_right = 596, line_bottom = 246;

long count_colour(const std::vector<uint8_t>& area, uint8_t colour) {
    long n = 0;
    for (uint8_t p : area) n += p == colour;
    return n;
}

// The line is centred on the banner's interior: the middle of 224 and 244 is 234, and half the
// text height of 24 on either side gives 222 and 246. The area therefore reaches two rows beyond
// the interior at top and bottom.
std::vector<uint8_t> text_line() { return screen_area(line_left, line_top, line_right, line_bottom); }

// Turned into pairs because Wait has no operator==, while vectors of pairs can be compared whole,
// order included.
std::vector<std::pair<Kind, int32_t>> waits_seen() {
    std::vector<std::pair<Kind, int32_t>> out;
    for (const seams::Wait& w : seams::waits()) out.emplace_back(w.kind, w.amount);
    return out;
}

// One sleep for the title and one for the attribution line, then 100 scroll steps of 30 ms, which
// come to 3 seconds whatever the delay.
std::vector<std::pair<Kind, int32_t>> banner_waits(int32_t seconds) {
    std::vector<std::pair<Kind, int32_t>> out{{Kind::sleep_seconds, seconds}, {Kind::sleep_seconds, seconds}};
    out.insert(out.end(), 100, {Kind::delay_ms, 30});
    return out;
}

// The 256-colour mode appears only with a delay of 0, since any other delay there starts the
// banner sequence tested below. Comparing the whole screen shows that even a pause draws nothing.
TEST(EndOfPass, WithoutTheBannerOnlyPausesOrDoesNothing) {
    const struct {
        int16_t mode;
        int32_t delay;
        std::vector<std::pair<Kind, int32_t>> waits;
    } cases[] = {
        {mode_640x480x16, 0, {}},
        {mode_640x480x256, 0, {}},
        {mode_640x480x16, 5, {{Kind::sleep_seconds, 5}}},
        {mode_800x600x16, 2, {{Kind::sleep_seconds, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(mode_name(c.mode) + " E " + std::to_string(c.delay));
        TimedCycle cycle = enter_mode(c.mode, c.delay);
        const std::vector<uint8_t> before = whole_screen();
        show_end_of_pass(cycle);
        EXPECT_EQ(waits_seen(), c.waits);
        EXPECT_EQ(whole_screen(), before);
        EXPECT_EQ(seams::calls().draw_text, 0);
        EXPECT_EQ(cycle.ending_delay, c.delay);
    }
}

// A 16-colour mode is used so that the run stops after the key and the pause, without the
// scrolling sequence. The delay of -1 must end as 1, both in the sleep and in the cycle.
TEST(EndOfPass, NegativeDelayShowsThePromptWaitsForAKeyThenActsAsOne) {
    TimedCycle cycle = enter_mode(mode_640x480x16, -1);
    seams::script_keys({'x'});
    std::vector<uint8_t> at_key;
    seams::on_wait([&](const seams::Wait& w) {
        // The hook runs inside the key read, when the prompt has been drawn and the program has
        // not yet gone on.
        if (w.kind == Kind::key) at_key = text_line();
    });
    show_end_of_pass(cycle);

    EXPECT_EQ(waits_seen(), (std::vector<std::pair<Kind, int32_t>>{{Kind::key, 'x'}, {Kind::sleep_seconds, 1}}));
    EXPECT_EQ(cycle.ending_delay, 1);
    // The prompt in green on white over the banner.
    ASSERT_FALSE(at_key.empty());
    EXPECT_GT(count_colour(at_key, 2), 100);
    EXPECT_GT(count_colour(at_key, 15), 5000);
    // The same pixels after the return show that the prompt is left standing through the pause.
    EXPECT_EQ(text_line(), at_key);
    // Opposite corners of the interior, both white, so the fill includes its end coordinates.
    EXPECT_EQ(seams::pixel(44, 224), 15);
    EXPECT_EQ(seams::pixel(596, 244), 15);
}

TEST(EndOfPass, BannerSequenceEndsWithEndOfPass) {
    const struct {
        int32_t delay;
        std::vector<std::pair<Kind, int32_t>> waits;
    } cases[] = {
        {1, banner_waits(1)},
        {4, banner_waits(4)},
        {-1,
         [] {
             auto w = banner_waits(1);
             // This test scripts no key of its own; 13 is what the key seam gives once no scripted
             // code is left. The key wait comes before the two sleeps, which then last 1 second as
             // for a delay of 1.
             w.insert(w.begin(), {Kind::key, 13});
             return w;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("640x480x256 E " + std::to_string(c.delay));
        TimedCycle cycle = enter_mode(mode_640x480x256, c.delay);
        std::vector<std::vector<uint8_t>> at_sleep;
        seams::on_wait([&](const seams::Wait& w) {
            // Each of the two sleeps holds one finished text on the screen, so index 0 is the
            // title and index 1 the attribution line.
            if (w.kind == Kind::sleep_seconds) at_sleep.push_back(text_line());
        });
        show_end_of_pass(cycle);

        EXPECT_EQ(waits_seen(), c.waits);
        // An ASSERT, because the checks below index both entries and would read out of bounds if a
        // sleep were missing.
        ASSERT_EQ(at_sleep.size(), 2u);
        // First the title in green, then the attribution line in red, each
        // alone on white.
        EXPECT_GT(count_colour(at_sleep[0], 2), 100);
        EXPECT_EQ(count_colour(at_sleep[0], 4), 0);
        EXPECT_GT(count_colour(at_sleep[1], 4), 100);
        EXPECT_EQ(count_colour(at_sleep[1], 2), 0);
        // Then the scrolled line with the closing text drawn over it, in red
        // in three copies at x0 = 44 + 276 - 14 x 15, at the top of the line.
        const std::vector<uint8_t> last = text_line();
        EXPECT_NE(last, at_sleep[1]);
        EXPECT_GT(count_colour(last, 4), 100);
        // Red and white together make up the whole area, so no green of the title or any other
        // colour remains after the scroll.
        EXPECT_EQ(count_colour(last, 4) + count_colour(last, 15), static_cast<long>(last.size()));
        // There is one putimage for each of the 100 delays, and one grab more than that.
        EXPECT_EQ(seams::calls().grab_image, 101);
        EXPECT_EQ(seams::calls().putimage, 100);

        // Left with the mode's text size and the full-screen viewport.
        TextSettings text{};
        get_text_settings(&text);
        EXPECT_EQ(text.height, cycle.mode.text_height);
        EXPECT_EQ(text.width, cycle.mode.text_width);
        set_colour(1);
        // Drawn at the viewport's own origin and read back at the physical corner: the two agree
        // only if the viewport starts at the top left of the screen again.
        setpixel(0, 0);
        EXPECT_EQ(seams::pixel(0, 0), 1);
        // 44 + 276 is 320, the middle of the 640-pixel screen, and 14 x 15 is 210, so the text
        // starts at x = 110.
        EXPECT_TRUE(shows_text(44 + 276 - 14 * 15, line_top, "      End of pass ", 4, 3));
    }
}

// Colour 11 serves as a marker: finding it in force at the switch to text mode shows that the
// saved colour was put back while graphics were still on.
TEST(EndOfPass, ScrollBufferAllocationFailureLeavesGraphicsFirst) {
    TimedCycle cycle = enter_mode(mode_640x480x256, 1);
    cycle.mode.saved_colour = 11;
    int colour_when_leaving = -1;
    seams::on_select_mode([&](int16_t mode) {
        // The select hook runs before the mode changes, so get_colour still answers for the
        // graphics mode.
        if (mode == mode_text_startup) colour_when_leaving = get_colour();
    });
    // Planted after enter_mode, so the count starts with the allocations of the end-of-pass
    // sequence itself.
    seams::fail_allocation(1);
    try {
        show_end_of_pass(cycle);
        ADD_FAILURE() << "the sequence went on without its buffer";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(seams::console_text(), "Can't allocate memory 4\n");
    // A null framebuffer means text mode is in force by the time the exception arrives here.
    EXPECT_EQ(seams::framebuffer(), nullptr);
    EXPECT_EQ(colour_when_leaving, 11);
}

}  // namespace
