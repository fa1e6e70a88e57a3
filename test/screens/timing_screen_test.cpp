// The test screen in all six modes: panel frames, title panel, background,
// banner stripes, the pattern image, the banner animation and the memory
// failure path.
#include "screens/timing_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/exit.h"
#include "platform/runtime/image_memory.h"
#include "screens/panels.h"
#include "screens_fixture.h"

namespace {

using screens_test::enter_mode;
using screens_test::find_ink;
using screens_test::ScreenTest;

// The layout's worked example: outer rectangles of the seven panels and the
// banner interior, as left, top, right, bottom.
struct ModeCase {
    const char* name;
    int16_t mode;
    int32_t W, H, colours, margin, cell;
    Rect title, putimage, setpixel, rectfill, lineto, ellipse, banner, interior;
};

// Both colour depths of a resolution share one set of rectangles, so the layout is expected to
// depend on the size of the screen and its text, not on the number of colours.
constexpr Rect title640{215, 30, 425, 144}, title800{309, 32, 491, 132}, title1024{414, 44, 610, 138};
constexpr Rect put640{30, 30, 190, 150}, put800{32, 32, 232, 182}, put1024{44, 44, 300, 236};
constexpr Rect set640{450, 30, 610, 150}, set800{568, 32, 768, 182}, set1024{724, 44, 980, 236};
constexpr Rect fill640{30, 282, 190, 402}, fill800{32, 374, 232, 524}, fill1024{44, 486, 300, 678};
constexpr Rect line640{450, 282, 610, 402}, line800{568, 374, 768, 524}, line1024{724, 486, 980, 678};
constexpr Rect ell640{243, 274, 397, 402}, ell800{308, 372, 492, 524}, ell1024{390, 478, 634, 678};
constexpr Rect ban640{30, 210, 610, 258}, ban800{32, 237, 768, 352}, ban1024{44, 293, 980, 463};
constexpr Rect in640{44, 224, 596, 244}, in800{46, 251, 754, 338}, in1024{58, 307, 966, 449};

const ModeCase mode_cases[] = {
    {"m640x480x16", mode_640x480x16, 640, 480, 16, 30, 13, title640, put640, set640, fill640, line640, ell640, ban640,
     in640},
    {"m640x480x256", mode_640x480x256, 640, 480, 256, 30, 13, title640, put640, set640, fill640, line640, ell640,
     ban640, in640},
    {"m800x600x16", mode_800x600x16, 800, 600, 16, 32, 16, title800, put800, set800, fill800, line800, ell800, ban800,
     in800},
    {"m800x600x256", mode_800x600x256, 800, 600, 256, 32, 16, title800, put800, set800, fill800, line800, ell800,
     ban800, in800},
    {"m1024x768x16", mode_1024x768x16, 1024, 768, 16, 44, 22, title1024, put1024, set1024, fill1024, line1024, ell1024,
     ban1024, in1024},
    {"m1024x768x256", mode_1024x768x256, 1024, 768, 256, 44, 22, title1024, put1024, set1024, fill1024, line1024,
     ell1024, ban1024, in1024},
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// The order has to match the list that LaysOutTheWorkedExampleAndLeavesTheStateForTheTests builds,
// which compares the two as vectors.
std::vector<Rect> all_panels(const ModeCase& c) {
    return {c.title, c.putimage, c.setpixel, c.rectfill, c.lineto, c.ellipse, c.banner};
}

std::vector<uint8_t> screen_copy() { return seams::screen_pixels(); }

class TestScreen : public ScreenTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    // A later cycle: no opening screen, no waits.
    void build() {
        mode_ = enter_mode(GetParam().mode);
        image_ = build_test_screen(mode_, 0, false);
    }

    ScreenMode mode_;
    ImageBuffer image_;
};

TEST_P(TestScreen, FramesEveryPanelInElevenBands) {
    build();
    // Colours from the outer edge inwards, 6, 8 and 7 in turn. They are sampled halfway along the
    // left and bottom edges, away from the corners where two edges meet, and joined into strings
    // so that a failure shows the whole run of colours.
    const uint8_t bands[12] = {6, 8, 7, 6, 8, 7, 6, 8, 7, 6, 8, 7};
    for (const Rect& p : all_panels(GetParam())) {
        const int mid_x = (p.left + p.right) / 2, mid_y = (p.top + p.bottom) / 2;
        std::string left, bottom, want;
        for (int i = 0; i < 12; ++i) {
            left += std::to_string(seams::pixel(p.left + i, mid_y)) + " ";
            bottom += std::to_string(seams::pixel(mid_x, p.bottom - i)) + " ";
            want += std::to_string(bands[i]) + " ";
        }
        EXPECT_EQ(left, want) << "left edge of panel at " << p.left << ", " << p.top;
        EXPECT_EQ(bottom, want) << "bottom edge of panel at " << p.left << ", " << p.top;
    }
}

TEST_P(TestScreen, PaintsTitlePanelWhiteWithCaptionsAndBackgroundDarkGrey) {
    build();
    const ModeCase& c = GetParam();
    const Rect white = c.title.inset(14);
    long other = 0;
    for (int y = white.top; y <= white.bottom; ++y)
        for (int x = white.left; x <= white.right; ++x) other += seams::pixel(x, y) != 15 && seams::pixel(x, y) != 1;
    EXPECT_EQ(other, 0) << "title interior holds only white and the blue captions";
    EXPECT_EQ(seams::pixel(white.left, white.top), 15);
    EXPECT_EQ(seams::pixel(white.right, white.bottom), 15);
    EXPECT_EQ(seams::pixel(white.left - 1, white.top - 1), 7) << "white from 14 pixels in only";
    EXPECT_EQ(seams::pixel(white.right + 1, white.bottom + 1), 7);

    // The captions: "W x H" from m + 12 + 3 th / 4 (less one row), one line
    // below it "N Colors".
    const int caption_top = c.margin + 12 + (3 * mode_.text_height) / 4 - 1;
    const screens_test::Ink ink = find_ink(1, white.left, white.top, white.right, white.bottom);
    ASSERT_TRUE(ink.any());
    // At 640x480 caption_top is 30 + 12 + 72 / 4 - 1 = 59, so with a text height of 24 the two
    // lines may use rows 59 to 108.
    EXPECT_GE(*ink.rows.begin(), caption_top);
    EXPECT_LE(*ink.rows.rbegin(), caption_top + 2 * mode_.text_height + 1);
    // Centred text of up to ten characters, such as 1024 x 768, reaches at most five cells left of
    // the middle.
    EXPECT_GE(ink.left, c.W / 2 - 5 * mode_.text_width);

    long not_grey = 0;
    const std::vector<Rect> panels = all_panels(c);
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
            // The edges count as part of a panel, so the frames are left out here and the pixels
            // right next to them must already be background.
            const bool in_panel = std::any_of(panels.begin(), panels.end(), [&](const Rect& p) {
                return x >= p.left && x <= p.right && y >= p.top && y <= p.bottom;
            });
            if (!in_panel && seams::pixel(x, y) != 8) ++not_grey;
        }
    EXPECT_EQ(not_grey, 0) << "background around the panels is dark grey";
    EXPECT_EQ(seams::pixel(1, 1), 8);
}

TEST_P(TestScreen, StripesTheBannerInterior) {
    build();
    const Rect& in = GetParam().interior;
    // One is added after the division so that the stripes do not outnumber the colours: 552 / 16 +
    // 1 = 35 at 640x480x16, and 552 / 256 + 1 = 3 with 256 colours.
    const int step = (in.right - in.left) / GetParam().colours + 1;
    // Stripes start left of the right edge; the last one reaches it.
    const int last_start = in.left + (in.right - 1 - in.left) / step * step;
    // Holding x to last_start matters at the right edge: with 256 colours at 640x480 the last
    // stripe starts at 593, and x = 596 would give 552 / 3 = 184 where the stripe's colour is 183.
    long wrong = 0;
    for (int y = in.top; y <= in.bottom; ++y)
        for (int x = in.left; x <= in.right; ++x)
            wrong += seams::pixel(x, y) != (std::min(x, last_start) - in.left) / step;
    EXPECT_EQ(wrong, 0);
    // The frame right around the interior is untouched.
    EXPECT_EQ(seams::pixel(in.left - 1, in.top), 7);
    EXPECT_EQ(seams::pixel(in.right + 1, in.bottom), 7);
    EXPECT_EQ(seams::pixel(in.right, in.bottom + 1), 7);
}

TEST_P(TestScreen, LaysOutTheWorkedExampleAndLeavesTheStateForTheTests) {
    build();
    const ModeCase& c = GetParam();
    const TestScreenPanels panels = test_screen_panels(mode_);
    EXPECT_EQ(panels.margin, c.margin);
    EXPECT_EQ(panels.ellipse_cell, c.cell);
    EXPECT_EQ(panels.ellipse_columns, 10);
    std::vector<Rect> laid_out{panels.title};
    for (const char* name : {"putimage", "setpixel", "rectfill", "lineto", "ellipse", "banner"})
        laid_out.push_back(panels.panel(name).outer);
    EXPECT_EQ(all_panels(c), laid_out);
    EXPECT_EQ(panels.panel("banner").inside, c.interior);

    TextSettings text{};
    // The banner texts are drawn at another height than the default, so the default size has to be
    // set again by the end of the build.
    get_text_settings(&text);
    EXPECT_EQ(text.height, mode_.text_height);
    EXPECT_EQ(text.width, mode_.text_width);
    EXPECT_EQ(gfx::state.origin_x, 0);
    EXPECT_EQ(gfx::state.origin_y, 0);
    EXPECT_EQ(gfx::state.clip_width, static_cast<uint32_t>(c.W));
    EXPECT_EQ(gfx::state.clip_height, static_cast<uint32_t>(c.H));
}

// The image is the corner pattern: put back on a fresh screen it matches the
// same strings drawn again.
TEST_P(TestScreen, GrabsTheEeeePatternIntoAnImageOfItsSize) {
    build();
    const ModeCase& c = GetParam();
    // A 640x480 screen gives an image of 141 by 101 pixels, with 140 and 100 as its last column
    // and row.
    const int right = c.W / 4 - 20, bottom = c.H / 4 - 20;
    const int bits = c.colours == 256 ? 8 : 4;
    // With 256 colours a pixel takes one byte, 141 a row at 640x480. With 16 colours a row has
    // four planes, each rounded up to whole bytes: 148 / 8 = 18, so 72 bytes a row and 6 + 72 *
    // 101 = 7278 in all.
    const int row_bytes = c.colours == 256 ? right + 1 : 4 * ((right + 1 + 7) / 8);
    EXPECT_EQ(image_bytes(0, 0, static_cast<int16_t>(right), static_cast<int16_t>(bottom)),
              6 + row_bytes * (bottom + 1));
    ASSERT_TRUE(image_);
    // The six bytes before the pixels are three 16-bit values: width, height and bits per pixel.
    // They are copied out so that the buffer need not be read through a pointer of another type.
    uint16_t header[3];
    std::memcpy(header, image_.get(), sizeof header);
    EXPECT_EQ(header[0], right + 1);
    EXPECT_EQ(header[1], bottom + 1);
    EXPECT_EQ(header[2], bits);

    ASSERT_NE(select_mode(c.mode), 0);
    // Letters that run past the image's edges have to be cut off here too, or the two pictures
    // would differ.
    set_view(0, 0, static_cast<int16_t>(right), static_cast<int16_t>(bottom));
    // The text grows and moves one pixel right and down each time. The colour counts from 0 up to
    // and including the number of colours before it restarts, so with 16 colours i = 36 draws with
    // 16 and i = 37 with 0. The comparison depends on repeating this cycle exactly.
    for (int i = 20, j = 0; i < c.W / 4; ++i, j = j == c.colours ? 0 : j + 1) {
        set_colour(static_cast<int16_t>(j));
        set_text_size(static_cast<int16_t>(i), static_cast<int16_t>(3 * i / 2));
        draw_text(static_cast<int16_t>(i - 20), static_cast<int16_t>(i - 20), "EEEE");
    }
    // Widened again first, because the image goes to the right half, outside the small view.
    set_view(0, 0, static_cast<int16_t>(c.W - 1), static_cast<int16_t>(c.H - 1));
    putimage(static_cast<int16_t>(c.W / 2), 0, image_.get(), put_copy);

    long differ = 0;
    std::vector<bool> seen(256, false);
    for (int y = 0; y <= bottom; ++y)
        for (int x = 0; x <= right; ++x) {
            differ += seams::pixel(x, y) != seams::pixel(c.W / 2 + x, y);
            seen[seams::pixel(x, y)] = true;
        }
    EXPECT_EQ(differ, 0);
    // Two blank areas would match as well, so the number of different colours is checked too.
    EXPECT_GE(std::count(seen.begin(), seen.end(), true), 8) << "the pattern is not blank";
}

INSTANTIATE_TEST_SUITE_P(Modes, TestScreen, ::testing::ValuesIn(mode_cases),
                         [](const auto& p) { return std::string(p.param.name); });

using TestScreenAt640 = ScreenTest;

TEST_F(TestScreenAt640, BannerStripesMatchTheWorkedExample) {
    build_test_screen(enter_mode(mode_640x480x16), 0, false);
    for (int k = 0; k < 16; ++k) {
        // Each stripe is tested at its first column and, from the second on, at the column before
        // it, which fixes where its neighbour ends.
        EXPECT_EQ(seams::pixel(44 + 35 * k, 234), k);
        if (k > 0) {
            EXPECT_EQ(seams::pixel(44 + 35 * k - 1, 234), k - 1);
        }
    }
    EXPECT_EQ(seams::pixel(596, 224), 15) << "the last stripe, 569 to 596";

    build_test_screen(enter_mode(mode_640x480x256), 0, false);
    EXPECT_EQ(seams::pixel(44, 230), 0);
    EXPECT_EQ(seams::pixel(46, 230), 0);
    EXPECT_EQ(seams::pixel(47, 230), 1);
    // Stripes are 3 wide here: (592 - 44) / 3 is 182 and (593 - 44) / 3 is 183, so colours above
    // 183 do not appear in the banner.
    EXPECT_EQ(seams::pixel(592, 230), 182);
    EXPECT_EQ(seams::pixel(593, 230), 183);
    EXPECT_EQ(seams::pixel(596, 244), 183);
}

// At each pause the background has stepped on by one colour while the banner
// alternates the green title and the red attribution line.
TEST_F(TestScreenAt640, FlashesTheBackgroundZeroToFiveWithAPauseEachUnlessTheDelayIsZero) {
    std::vector<uint8_t> first_screen;
    // The zero delay has to come last: its screen is compared with the one saved in the round for
    // 5.
    for (int32_t delay : {5, -1, 0}) {
        SCOPED_TRACE(delay);
        seams::reset();
        seams::use_virtual_clock(1);
        const ScreenMode mode = enter_mode(mode_640x480x256);

        std::vector<int> background, text_colour;
        seams::on_wait([&](const seams::Wait& w) {
            EXPECT_EQ(w.kind, seams::Wait::delay_ms);
            EXPECT_EQ(w.amount, 800);
            background.push_back(seams::pixel(1, 1));
            // The search stays inside the banner because the background itself takes colours 2 and
            // 4 during the flashing.
            const bool green = find_ink(2, 44, 224, 596, 244).any(), red = find_ink(4, 44, 224, 596, 244).any();
            // Both colours at once, or neither, give -1, so leftovers of the previous text fail
            // the comparison after the build.
            text_colour.push_back(green && !red ? 2 : red && !green ? 4 : -1);
            // The banner texts are th - 2 = 22 rows high from ty - 1 = 222,
            // two rows above the interior.
            const screens_test::Ink ink = find_ink(green ? 2 : 4, 30, 210, 610, 258);
            ASSERT_TRUE(ink.any());
            EXPECT_GE(*ink.rows.begin(), 222);
            EXPECT_LE(*ink.rows.rbegin(), 222 + 22 - 1);
        });
        build_test_screen(mode, delay, false);

        if (delay == 0) {
            EXPECT_TRUE(seams::waits().empty());
            EXPECT_EQ(screen_copy(), first_screen) << "the same screen without the pauses";
        } else {
            EXPECT_EQ(background, (std::vector<int>{0, 1, 2, 3, 4, 5}));
            EXPECT_EQ(text_colour, (std::vector<int>{2, 4, 2, 4, 2, 4}));
            if (first_screen.empty()) first_screen = screen_copy();
        }
        EXPECT_EQ(seams::pixel(1, 1), 8);
    }
}

TEST_F(TestScreenAt640, MemoryShortageForThePatternLeavesGraphicsAndExitsWithOne) {
    const ScreenMode mode = enter_mode(mode_640x480x16);
    seams::capture_console();
    seams::fail_allocation(1);
    int colour_when_leaving = -1;
    // Set after enter_mode, so it sees the mode changes of the build. It records the drawing
    // colour at the moment of leaving, which has to be the saved one again by then.
    seams::on_select_mode([&](int16_t) { colour_when_leaving = get_colour(); });

    try {
        build_test_screen(mode, 0, false);
        // The program's exit arrives here as a ProgramExit exception, so the test process goes on
        // and can look at what was left behind. Getting to this line means that no exit was
        // raised.
        FAIL() << "the build went on without its image";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(seams::console_text(), "Can't allocate memory 1\n");
    ASSERT_FALSE(seams::mode_calls().empty());
    EXPECT_EQ(seams::mode_calls().back().mode, mode_text_startup);
    EXPECT_EQ(seams::framebuffer(), nullptr);
    EXPECT_EQ(colour_when_leaving, mode.saved_colour);
}

}  // namespace
