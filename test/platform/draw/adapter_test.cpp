// The adapter: its modes, what mode_info reports, the state every mode starts
// with, and the palette.
#include <gtest/gtest.h>

#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

// The tests rely on reset() for the start-up state: one reads text mode and adapter 7 before
// selecting anything, another counts mode calls from zero. Resetting afterwards too keeps a
// refused mode or a changed adapter code from outliving its test.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }
};

// What one mode must report, followed by the text size it must start with. The table fills the
// fields by position, so their order matters; colours is 2 to the power of bits.
struct ModeCase {
    int16_t mode;
    int16_t width, height, columns, rows, colours, bits;
    int16_t text_height, text_width;
};

// Each screen size comes twice, with 16 and then 256 colours, and all else equal. Columns are
// width / 8 throughout (1024 / 8 = 128), but rows follow no single cell height: 480 / 30 is 16,
// 600 / 40 is 15.
constexpr ModeCase mode_cases[] = {
    {18, 640, 480, 80, 30, 16, 4, 24, 15},    {257, 640, 480, 80, 30, 256, 8, 24, 15},
    {258, 800, 600, 100, 40, 16, 4, 22, 13},  {259, 800, 600, 100, 40, 256, 8, 22, 13},
    {260, 1024, 768, 128, 50, 16, 4, 23, 14}, {261, 1024, 768, 128, 50, 256, 8, 23, 14},
};

TEST_F(AdapterTest, EachModeReportsItsRecordAndStartsFromTheDefaultState) {
    for (const ModeCase& c : mode_cases) {
        SCOPED_TRACE(c.mode);
        // Puts colour, view, pen and text size at values unlike the defaults expected below, so a
        // select_mode that left one of those checked in place would fail. On the first pass this
        // runs before any mode is selected, later in the previous case's mode.
        set_colour(3);
        set_view(10, 10, 20, 20);
        move_pen(5, 5);
        set_text_size(3, 3);
        ASSERT_NE(select_mode(c.mode), 0);

        ModeInfo info{};
        mode_info(&info);
        EXPECT_EQ(info.pixels_across, c.width);
        EXPECT_EQ(info.pixels_down, c.height);
        EXPECT_EQ(info.text_columns, c.columns);
        EXPECT_EQ(info.text_rows, c.rows);
        EXPECT_EQ(info.colours, c.colours);
        EXPECT_EQ(info.bits_per_pixel, c.bits);
        EXPECT_EQ(info.mode, c.mode);
        EXPECT_EQ(info.adapter, 7);
        EXPECT_EQ(info.monitor, 6);

        TextSettings text{};
        get_text_settings(&text);
        EXPECT_EQ(text.height, c.text_height);
        EXPECT_EQ(text.width, c.text_width);
        EXPECT_EQ(get_colour(), 15);
        EXPECT_EQ(gfx::state.origin_x, 0);
        EXPECT_EQ(gfx::state.clip_width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(gfx::state.clip_height, static_cast<uint32_t>(c.height));
        EXPECT_EQ(gfx::state.pen_x, 0);
        EXPECT_EQ(seams::screen_width(), c.width);
        EXPECT_EQ(seams::pixel(c.width - 1, c.height - 1), 0);  // a fresh, black screen
    }
}

TEST_F(AdapterTest, UnknownAndRefusedModesKeepThePreviousMode) {
    ASSERT_NE(select_mode(258), 0);
    set_colour(4);
    // Values next to valid ones: 19 follows 18, 256 and 262 enclose 257 to 261, and -2 is beside
    // -1, which is accepted. Mode 3 is refused here although mode_info reports it for text mode.
    for (int16_t bad : {int16_t{0}, int16_t{3}, int16_t{19}, int16_t{256}, int16_t{262}, int16_t{-2}}) {
        EXPECT_EQ(select_mode(bad), 0) << bad;
    }
    // 259 is a known mode, so this takes the other way to fail: the seam turns it down.
    seams::refuse_mode(259);
    EXPECT_EQ(select_mode(259), 0);
    ModeInfo info{};
    mode_info(&info);
    EXPECT_EQ(info.mode, 258);
    EXPECT_EQ(get_colour(), 4);  // the drawing state is not reset either

    const auto& calls = seams::mode_calls();
    // One call for 258, six for the bad values and one for 259 make 8, so unknown modes reach the
    // seam as well. The assertion also guards back() against an empty list.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls.back().mode, 259);
    EXPECT_EQ(calls.back().result, 0);
}

// Reads the record once before any mode is set, then again after going to graphics and back. -1 is
// only a request: the mode reported afterwards is 3.
TEST_F(AdapterTest, ModeMinusOneReturnsToTheStartUpTextMode) {
    ModeInfo info{};
    mode_info(&info);
    EXPECT_EQ(info.pixels_across, 0);
    EXPECT_EQ(info.text_columns, 80);
    EXPECT_EQ(info.text_rows, 25);
    EXPECT_EQ(info.adapter, 7);

    ASSERT_NE(select_mode(261), 0);
    EXPECT_NE(select_mode(-1), 0);
    mode_info(&info);
    EXPECT_EQ(info.mode, 3);
    EXPECT_EQ(seams::framebuffer(), nullptr);

    // Nothing is drawn in text mode, and nothing breaks.
    setpixel(0, 0);
    rectangle(draw_filled, 0, 0, 100, 100);
    lineto(50, 50);
    EXPECT_EQ(seams::framebuffer(), nullptr);
}

// No mode is selected between the changes, so mode_info has to fetch the code anew on each call
// rather than keep the first.
TEST_F(AdapterTest, AdapterCodeComesFromTheSeam) {
    for (int16_t code : {int16_t{-1}, int16_t{0}, int16_t{6}}) {
        seams::set_adapter(code);
        ModeInfo info{};
        mode_info(&info);
        EXPECT_EQ(info.adapter, code);
    }
}

TEST_F(AdapterTest, SetColourMasksToTheModeAndReturnsThePrevious) {
    ASSERT_NE(select_mode(18), 0);
    // The 15 returned is the default colour from select_mode. 255 is stored as 255 & 15 = 15,
    // which the next set_colour returns; 16 & 15 gives 0, and 0x7FF3 & 15 gives 3.
    EXPECT_EQ(set_colour(255), 15);
    EXPECT_EQ(get_colour(), 15);
    EXPECT_EQ(set_colour(16), 15);
    EXPECT_EQ(get_colour(), 0);
    set_colour(0x7FF3);
    EXPECT_EQ(get_colour(), 3);

    ASSERT_NE(select_mode(257), 0);
    set_colour(255);
    EXPECT_EQ(get_colour(), 255);
    // With 256 colours the mask is 255, so 255 is kept whole and 256 wraps to 0.
    set_colour(256);
    EXPECT_EQ(get_colour(), 0);
}

TEST_F(AdapterTest, TextSizeTakesAbsoluteValues) {
    ASSERT_NE(select_mode(18), 0);
    // Height comes first, then width; both lose their sign.
    set_text_size(-30, -20);
    TextSettings text{};
    get_text_settings(&text);
    EXPECT_EQ(text.height, 30);
    EXPECT_EQ(text.width, 20);
}

TEST_F(AdapterTest, SetViewCutsTheClipToTheScreen) {
    ASSERT_NE(select_mode(18), 0);
    // Corners are inclusive. Columns 600 to 700 are cut at 639, leaving 40, and rows -10 to 20 are
    // cut at 0, leaving 21. The origin is not cut, so drawing coordinates still count from -10.
    set_view(600, -10, 700, 20);
    EXPECT_EQ(gfx::state.origin_x, 600);
    EXPECT_EQ(gfx::state.origin_y, -10);
    EXPECT_EQ(gfx::state.clip_left, 600);
    EXPECT_EQ(gfx::state.clip_top, 0);
    EXPECT_EQ(gfx::state.clip_width, 40u);
    EXPECT_EQ(gfx::state.clip_height, 21u);

    // The origin is the smaller value on each axis, and the sizes count both ends: 10 to 20 is 11,
    // 5 to 30 is 26.
    set_view(20, 30, 10, 5);  // corners in either order
    EXPECT_EQ(gfx::state.origin_x, 10);
    EXPECT_EQ(gfx::state.origin_y, 5);
    EXPECT_EQ(gfx::state.clip_width, 11u);
    EXPECT_EQ(gfx::state.clip_height, 26u);

    set_view(700, 500, 800, 600);  // wholly off the screen: nothing is drawn
    EXPECT_EQ(gfx::state.clip_width, 0u);
    set_colour(9);
    // Relative to the origin (700, 500) this is screen pixel (0, 0), so only the empty clip keeps
    // it black.
    setpixel(-700, -500);
    EXPECT_EQ(seams::pixel(0, 0), 0);
}

TEST_F(AdapterTest, PaletteIsTheStandardSixteenThenTheDefaultRamps) {
    ASSERT_NE(select_mode(257), 0);
    // The pointer is fetched once and read again after the change to mode 18, so the palette must
    // stay at the same address.
    const uint32_t* pal = gfx::palette();
    const uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pal[i], ega[i]) << i;
    EXPECT_EQ(pal[16], 0x000000u);
    EXPECT_EQ(pal[31], 0xFFFFFFu);  // top of the grey ramp
    EXPECT_EQ(pal[32], 0x0000FFu);  // first hue: blue
    EXPECT_EQ(pal[40], 0xFF0000u);  // red, eight hues on
    EXPECT_EQ(pal[255], 0x000000u);

    ASSERT_NE(select_mode(18), 0);
    // Mode 257 had left blue here, so black shows that selecting a 16-colour mode clears this
    // entry rather than leaving it.
    EXPECT_EQ(pal[32], 0x000000u);  // 16 colours: only 0-15 are loaded
    EXPECT_EQ(pal[14], 0xFFFF55u);
}

}  // namespace
