// The opening screen: warning and title page positions, the 20-second wait,
// shown in the first mode cycle of a run only.
#include "screens/opening_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "screens/timing_screen.h"
#include "screens_fixture.h"

namespace {

using screens_test::enter_mode;
using screens_test::find_ink;
using screens_test::ScreenTest;

using OpeningScreenTest = ScreenTest;

// Text rows [top, top + height) that one colour may use.
using Bands = std::vector<std::pair<int, int>>;

// Checks both ways over the whole screen: each row with ink of the colour lies in some band, and
// each band holds some ink. A band is half open, so {288, 48} covers rows 288 to 335. Columns are
// left to the callers.
void expect_ink_only_in(uint8_t colour, const Bands& bands, int W, int H) {
    const screens_test::Ink ink = find_ink(colour, 0, 0, W - 1, H - 1);
    for (int row : ink.rows) {
        bool inside = false;
        for (auto [top, height] : bands) inside = inside || (row >= top && row < top + height);
        EXPECT_TRUE(inside) << "colour " << int{colour} << " on row " << row;
    }
    for (auto [top, height] : bands) {
        // The rows are an ordered set, so lower_bound gives the first inked row at or below the
        // band's top; for {348, 24} it has to be one of 348 to 371. The test against end() comes
        // first because end() must not be dereferenced.
        const auto first = ink.rows.lower_bound(top);
        EXPECT_TRUE(first != ink.rows.end() && *first < top + height)
            << "no colour " << int{colour} << " text in rows " << top << " to " << top + height - 1;
    }
}

// Looked at while the screen is up, at its 20-second wait.
TEST_F(OpeningScreenTest, DrawsWarningAndTitlePageAtTheirPositions) {
    const ScreenMode mode = enter_mode(mode_640x480x16);
    int looked = 0;
    seams::on_wait([&](const seams::Wait&) {
        // Counted because the checks run inside the callback: a screen that did not wait would
        // otherwise pass with nothing looked at.
        ++looked;
        EXPECT_EQ(seams::pixel(0, 0), 7);
        EXPECT_EQ(seams::pixel(639, 479), 7);

        // Red: "HEALTH WARNING" 48 high at y 288, two warning lines 24 high.
        expect_ink_only_in(4, {{288, 48}, {348, 24}, {372, 24}}, 640, 480);
        const screens_test::Ink heading = find_ink(4, 0, 288, 639, 335);
        EXPECT_GE(heading.left, 110);
        EXPECT_LT(heading.left, 110 + 30);
        // The heading has to end in its last cell: the lower bound is 500 and the upper one 533,
        // which leaves three pixels past the cells.
        EXPECT_GT(heading.right, 110 + 13 * 30);  // fourteen cells 30 wide
        EXPECT_LE(heading.right, 110 + 14 * 30 + 3);

        // Blue: the start line 24 high at y 420 (it opens with a blank cell)
        // and the nine title lines 18 high.
        expect_ink_only_in(
            1,
            {{420, 24}, {18, 18}, {54, 18}, {90, 18}, {114, 18}, {138, 18}, {162, 18}, {186, 18}, {210, 18}, {234, 18}},
            640, 480);
        const screens_test::Ink start_line = find_ink(1, 0, 420, 639, 443);
        // After a blank cell of 15 pixels the ink has to start within the next 15, from x 125 to
        // 139.
        EXPECT_GE(start_line.left, 110 + 15);
        EXPECT_LT(start_line.left, 110 + 30);
        // Row 251 is the last of the lowest title band, 234 + 18 - 1, so the start line in the
        // same blue stays out.
        const screens_test::Ink title = find_ink(1, 0, 0, 639, 251);
        EXPECT_GE(title.left, 67);
        EXPECT_LT(title.left, 67 + 11);
    });
    show_opening_screen(mode, 5);
    EXPECT_EQ(looked, 1);
}

struct ModeTitleSize {
    int16_t mode;
    int32_t title_height, title_width;
};

void PrintTo(const ModeTitleSize& c, std::ostream* os) { *os << "mode " << c.mode; }

class OpeningScreenSizes : public ScreenTest, public ::testing::WithParamInterface<ModeTitleSize> {};

TEST_P(OpeningScreenSizes, DrawsTheTitleSizeAndLeavesBlackScreenAndDefaultText) {
    const ScreenMode mode = enter_mode(GetParam().mode);
    const int32_t title_h = GetParam().title_height, title_w = GetParam().title_width;
    bool looked = false;
    seams::on_wait([&](const seams::Wait&) {
        looked = true;
        // The first title line in the title size, from x = W / 2 - 23 title widths.
        const screens_test::Ink first = find_ink(1, 0, 0, mode.width - 1, 2 * title_h - 1);
        // A failed ASSERT leaves just this callback, and it must come before begin() and rbegin(),
        // which need a row to exist.
        ASSERT_TRUE(first.any());
        EXPECT_GE(*first.rows.begin(), title_h);
        EXPECT_LT(*first.rows.rbegin(), 2 * title_h);
        // At 640x480 this is 320 - 23 * 11 = 67, the left edge that the test above uses; at
        // 1024x768 it is 512 - 23 * 14 = 190.
        EXPECT_GE(first.left, mode.width / 2 - 23 * title_w);
        EXPECT_LT(first.left, mode.width / 2 - 22 * title_w);
    });
    show_opening_screen(mode, 5);
    EXPECT_TRUE(looked);

    EXPECT_EQ(get_colour(), 0);
    TextSettings text{};
    get_text_settings(&text);
    EXPECT_EQ(text.height, mode.text_height);
    EXPECT_EQ(text.width, mode.text_width);
    const std::vector<uint8_t> screen = seams::screen_pixels();
    const long pixels = long{mode.width} * mode.height;
    EXPECT_EQ(std::count(screen.begin(), screen.end(), uint8_t{0}), pixels) << "the screen is not cleared to black";
}

// Three quarters of the default size below 800 pixels across only.
INSTANTIATE_TEST_SUITE_P(Resolutions, OpeningScreenSizes,
                         ::testing::Values(ModeTitleSize{mode_640x480x16, 18, 11},
                                           ModeTitleSize{mode_800x600x256, 22, 13},
                                           ModeTitleSize{mode_1024x768x16, 23, 14}),
                         [](const auto& p) { return "mode_" + std::to_string(p.param.mode); });

TEST_F(OpeningScreenTest, WaitsTwentySecondsWithoutAKeyUnlessTheEndingDelayIsZero) {
    for (int32_t delay : {5, -1, 0}) {
        SCOPED_TRACE(delay);
        // The record of waits has to start empty for each delay, since exactly one wait or none is
        // expected.
        seams::reset();
        seams::use_virtual_clock(1);
        seams::script_keys({});
        show_opening_screen(enter_mode(mode_640x480x16), delay);

        const auto& waits = seams::waits();
        if (delay == 0) {
            EXPECT_TRUE(waits.empty());
        } else {
            ASSERT_EQ(waits.size(), 1u);
            EXPECT_EQ(waits[0].kind, seams::Wait::sleep_seconds);
            // The ending delay decides whether to wait, not how long: 5 and -1 both give 20.
            EXPECT_EQ(waits[0].amount, 20);
        }
        EXPECT_EQ(seams::keys_read(), 0);
    }
}

TEST_F(OpeningScreenTest, ComesFirstWhenTheTestScreenIsAskedForIt) {
    const ScreenMode mode = enter_mode(mode_640x480x16);
    build_test_screen(mode, 5, true);
    const auto& waits = seams::waits();
    // One wait for the opening screen and six for the banner's pauses; the kind at index 0 proves
    // the order.
    ASSERT_EQ(waits.size(), 1u + 6);
    EXPECT_EQ(waits[0].kind, seams::Wait::sleep_seconds);
    for (size_t i = 1; i < waits.size(); ++i) EXPECT_EQ(waits[i].kind, seams::Wait::delay_ms) << i;
}

}  // namespace
