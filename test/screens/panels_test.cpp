// The test-screen geometry against the worked example, from the default text
// size that the graphics library gives each resolution.
#include <gtest/gtest.h>

#include "platform/draw/graphics.h"
#include "screens/panels.h"
#include "seams.h"

namespace {

// One resolution's expected values. The default text size is checked first, then the margin, the
// lower panels' bottom edge and the ellipse cell, and after them the rectangles.
struct Expected {
    int16_t mode;
    int32_t th, tw, m, Y, n;
    Rect title, putimage, setpixel, rectfill, lineto, ellipse, banner, banner_interior;
    int32_t title_height, title_width;
};

// Worked for 640x480: the corner panels are a quarter of the screen each way, 160 by 120, set in
// by the margin of 30, and the lower ones end at 480 - 30 - 2 * 24 = 402. The ellipse panel is 10
// * 13 + 24 = 154 wide and centred, from 243 to 397.
const Expected examples[] = {
    {mode_640x480x16,
     24,
     15,
     30,
     402,
     13,
     {215, 30, 425, 144},
     {30, 30, 190, 150},
     {450, 30, 610, 150},
     {30, 282, 190, 402},
     {450, 282, 610, 402},
     {243, 274, 397, 402},
     {30, 210, 610, 258},
     {44, 224, 596, 244},
     18,
     11},
    {mode_800x600x256,
     22,
     13,
     32,
     524,
     16,
     {309, 32, 491, 132},
     {32, 32, 232, 182},
     {568, 32, 768, 182},
     {32, 374, 232, 524},
     {568, 374, 768, 524},
     {308, 372, 492, 524},
     {32, 237, 768, 352},
     {46, 251, 754, 338},
     22,
     13},
    {mode_1024x768x16,
     23,
     14,
     44,
     678,
     22,
     {414, 44, 610, 138},
     {44, 44, 300, 236},
     {724, 44, 980, 236},
     {44, 486, 300, 678},
     {724, 486, 980, 678},
     {390, 478, 634, 678},
     {44, 293, 980, 463},
     {58, 307, 966, 449},
     23,
     14},
};

class PanelsTest : public ::testing::TestWithParam<Expected> {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }
};

TEST_P(PanelsTest, MatchTheWorkedExample) {
    const Expected& e = GetParam();
    // ASSERT stops the test here, because the captured mode supplies the inputs of the later
    // checks.
    ASSERT_NE(select_mode(e.mode), 0);
    const ScreenMode mode = capture_screen_mode();
    const int32_t W = mode.width, H = mode.height;

    EXPECT_EQ(mode.text_height, e.th);
    EXPECT_EQ(mode.text_width, e.tw);
    const int32_t m = panel_margin(W, e.tw);
    EXPECT_EQ(m, e.m);
    EXPECT_EQ(lower_panels_bottom(H, e.th, m), e.Y);
    EXPECT_EQ(ellipse_cell_size(H), e.n);

    // The same three numbers are expected from the helper functions and from the assembled layout,
    // so a mismatch in the layout alone points to how it is put together.
    const TestScreenPanels p = test_screen_panels(mode);
    EXPECT_EQ(p.margin, e.m);
    EXPECT_EQ(p.lower_bottom, e.Y);
    EXPECT_EQ(p.ellipse_cell, e.n);
    EXPECT_EQ(p.title, e.title);
    EXPECT_EQ(p.panel("putimage").outer, e.putimage);
    EXPECT_EQ(p.panel("setpixel").outer, e.setpixel);
    EXPECT_EQ(p.panel("rectfill").outer, e.rectfill);
    EXPECT_EQ(p.panel("lineto").outer, e.lineto);
    EXPECT_EQ(p.panel("ellipse").outer, e.ellipse);
    EXPECT_EQ(p.panel("banner").outer, e.banner);
    EXPECT_EQ(p.panel("banner").inside, e.banner_interior);
    // Every panel in its place and named, what it holds 14 pixels in.
    for (size_t i = 0; i < panel_count; ++i) {
        EXPECT_STREQ(p.panels[i].name, panel_names[i]);
        // The string_view makes this compare characters; two plain pointers would compare
        // addresses. The ellipse is left out because its interior follows from the cell size.
        if (p.panels[i].name != std::string_view("ellipse")) {
            EXPECT_EQ(p.panels[i].inside, p.panels[i].outer.inset(14));
        }
    }

    // The ellipse interior is the 10 by 8 grid of n by n cells.
    const Rect grid = p.panel("ellipse").inside;
    EXPECT_EQ(grid.right - grid.left, 10 * e.n);
    EXPECT_EQ(grid.bottom - grid.top, 8 * e.n);

    // At 640 pixels across, three quarters are taken and the fraction dropped: 3 * 15 / 4 gives
    // 11. The two wider screens keep the default size.
    EXPECT_EQ(title_height_for(W, e.th), e.title_height);
    EXPECT_EQ(title_width_for(W, e.tw), e.title_width);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PanelsTest, ::testing::ValuesIn(examples),
                         [](const auto& p) { return "mode_" + std::to_string(p.param.mode); });

}  // namespace
