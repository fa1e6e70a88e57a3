// The framebuffer's rows a pitch apart: the pitch of each mode, drawing that
// never touches the bytes after a row's last pixel, lines of every slope and
// length at 1024 x 768 against a plain scalar line, images whose rows stay
// packed, and the display's copy of the screen with its rows packed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/display/frame.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

class PitchTest : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }
};

TEST_F(PitchTest, EveryModeHasRowsOfAnOddNumberOfCacheLines) {
    struct Case {
        int16_t mode;
        int width, pitch;
    };
    for (const Case& c :
         {Case{mode_640x480x16, 640, 704}, Case{mode_640x480x256, 640, 704}, Case{mode_800x600x16, 800, 832},
          Case{mode_800x600x256, 800, 832}, Case{mode_1024x768x16, 1024, 1088}, Case{mode_1024x768x256, 1024, 1088}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_NE(select_mode(c.mode), 0);
        EXPECT_EQ(seams::screen_width(), c.width);
        EXPECT_EQ(seams::screen_pitch(), c.pitch);
        EXPECT_EQ(gfx::pitch(), c.pitch);
    }
    ASSERT_NE(select_mode(mode_text_startup), 0);
    EXPECT_EQ(gfx::pitch(), 0);
}

// Every operation, drawn to the screen's right and bottom edges and beyond,
// leaves the bytes between each row's last pixel and the next row as they
// were (0).
TEST_F(PitchTest, DrawingLeavesTheBytesAfterEachRowAlone) {
    for (int16_t mode : {mode_640x480x256, mode_800x600x16, mode_1024x768x256}) {
        SCOPED_TRACE(mode);
        seams::reset();
        ASSERT_NE(select_mode(mode), 0);
        const int w = seams::screen_width(), h = seams::screen_height(), pitch = seams::screen_pitch();
        const auto right = static_cast<int16_t>(w - 1), bottom = static_cast<int16_t>(h - 1);
        set_colour(5);
        rectangle(draw_filled, -10, -10, static_cast<int16_t>(w + 10), static_cast<int16_t>(h + 10));
        set_colour(6);
        ellipse(draw_filled, static_cast<int16_t>(w - 50), 10, static_cast<int16_t>(w + 40), 90);
        ellipse(draw_outline, static_cast<int16_t>(w - 70), 100, static_cast<int16_t>(w + 30), 190);
        rectangle(draw_outline, static_cast<int16_t>(w - 20), 200, right, 260);
        move_pen(0, 0);
        lineto(right, bottom);
        lineto(right, 0);
        lineto(static_cast<int16_t>(w - 300), bottom);
        lineto(static_cast<int16_t>(w + 500), static_cast<int16_t>(h - 20));
        draw_text(static_cast<int16_t>(w - 30), 300, "WM");
        set_colour(7);
        fill_from(right, bottom, -1);
        std::vector<uint8_t> image(static_cast<size_t>(image_bytes(0, 0, right, 40)));
        grab_image(0, 0, right, 40, image.data());
        putimage(0, 400, image.data(), put_copy);
        putimage(static_cast<int16_t>(w - 100), static_cast<int16_t>(h - 20), image.data(), put_inverse);
        for (int16_t x = static_cast<int16_t>(w - 3); x < w + 3; ++x) setpixel(x, 5);

        const uint8_t* fb = seams::framebuffer();
        for (int y = 0; y < h; ++y)
            for (int x = w; x < pitch; ++x) ASSERT_EQ(fb[y * pitch + x], 0) << "byte " << x << " of row " << y;
    }
}

// The exact integer line: one pixel per step of the longer axis, the other
// coordinate the true one rounded half up, walked from the end with the
// smaller major coordinate.
void scalar_line(std::vector<uint8_t>& picture, int width, int x0, int y0, int x1, int y1, uint8_t c) {
    const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    int u0 = x_major ? x0 : y0, v0 = x_major ? y0 : x0, u1 = x_major ? x1 : y1, v1 = x_major ? y1 : x1;
    if (u0 > u1) std::swap(u0, u1), std::swap(v0, v1);
    const long du = u1 - u0, dv = std::abs(v1 - v0), sv = v1 > v0 ? 1 : -1;
    for (long k = 0; k <= du; ++k) {
        const long v = v0 + sv * (du == 0 ? 0 : (2 * k * dv + du) / (2 * du));
        const long u = u0 + k;
        const long x = x_major ? u : v, y = x_major ? v : u;
        picture[static_cast<size_t>(y * width + x)] = c;
    }
}

// Lines from the screen's centre to every point of squares around it (every
// slope that fits, each length up to the radius), and the screen's edges and
// diagonals, drawn over one another in turn in changing colours.
TEST_F(PitchTest, LinesOfEverySlopeAt1024x768AreTheScalarLine) {
    ASSERT_NE(select_mode(mode_1024x768x256), 0);
    const int w = 1024, h = 768, cx = 511, cy = 383;
    std::vector<uint8_t> picture(static_cast<size_t>(w * h));
    int n = 0;
    auto both = [&](int x0, int y0, int x1, int y1) {
        const auto c = static_cast<uint8_t>(1 + n++ % 255);
        scalar_line(picture, w, x0, y0, x1, y1, c);
        set_colour(c);
        move_pen(static_cast<int16_t>(x0), static_cast<int16_t>(y0));
        lineto(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
    };
    for (int r : {1, 2, 3, 4, 5, 7, 8, 16, 31, 64, 127, 255, 383}) {
        SCOPED_TRACE(r);
        for (int i = -r; i <= r; ++i) {
            both(cx, cy, cx + i, cy - r);
            both(cx + i, cy + r, cx, cy);  // drawn from the far end
            both(cx, cy, cx - r, cy + i);
            both(cx + r, cy + i, cx, cy);
        }
        ASSERT_EQ(seams::screen_pixels(), picture);
    }
    both(0, 0, w - 1, h - 1);
    both(w - 1, 0, 0, h - 1);
    both(0, 0, 0, h - 1);
    both(w - 1, h - 1, w - 1, 0);
    both(0, h - 1, w - 1, h - 1);
    both(3, 0, w - 4, 1);
    both(0, 2, 1, h - 3);
    EXPECT_EQ(seams::screen_pixels(), picture);
}

// A corner of the screen grabbed and put back elsewhere at 1024 x 768: the
// image's rows are packed as ever, in both depths.
TEST_F(PitchTest, ImagesAtTheScreensEdgesKeepTheirFormat) {
    for (int16_t mode : {mode_1024x768x16, mode_1024x768x256}) {
        SCOPED_TRACE(mode);
        seams::reset();
        ASSERT_NE(select_mode(mode), 0);
        const int mask = mode == mode_1024x768x256 ? 255 : 15;
        auto colour = [mask](int x, int y) { return (x * 7 + y * 13) & mask; };
        for (int y = 700; y < 768; ++y)
            for (int x = 990; x < 1024; ++x) {
                set_colour(static_cast<int16_t>(colour(x, y)));
                setpixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
        std::vector<uint8_t> image(static_cast<size_t>(image_bytes(990, 700, 1023, 767)));
        grab_image(990, 700, 1023, 767, image.data());
        ASSERT_EQ(image[0] | image[1] << 8, 34);
        ASSERT_EQ(image[2] | image[3] << 8, 68);
        const size_t row = mode == mode_1024x768x256 ? 34 : 20;  // 4 bits: whole 32-bit words
        ASSERT_EQ(image.size(), 6 + row * 68);
        for (int y = 0; y < 68; ++y)
            for (int x = 0; x < 34; ++x) {
                const uint8_t* r = image.data() + 6 + static_cast<size_t>(y) * row;
                const int got = mask == 255 ? r[x] : r[x / 2] >> ((x & 1) != 0 ? 0 : 4) & 15;
                ASSERT_EQ(got, colour(990 + x, 700 + y)) << x << "," << y;
            }
        putimage(0, 0, image.data(), put_copy);
        for (int y = 0; y < 68; ++y)
            for (int x = 0; x < 34; ++x) ASSERT_EQ(seams::pixel(x, y), colour(990 + x, 700 + y)) << x << "," << y;
    }
}

// The display's copy of a screen whose rows are further apart than its width:
// the rows packed, for widths that do and do not fill whole 16-byte blocks.
TEST(FrameTest, TakesTheRowsWithoutThePadding) {
    for (int w : {1024, 800, 37}) {
        SCOPED_TRACE(w);
        const int h = 5, pitch = gfx::row_pitch(w);
        std::vector<uint8_t> screen(static_cast<size_t>(pitch * h), 0xEE), packed;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                screen[static_cast<size_t>(y * pitch + x)] = static_cast<uint8_t>(x + 3 * y);
                packed.push_back(static_cast<uint8_t>(x + 3 * y));
            }
        uint32_t palette[256] = {0x123456};
        display_frame::Frame frame;
        frame.take(screen.data(), w, h, pitch, palette);
        EXPECT_EQ(frame.width, w);
        EXPECT_EQ(frame.height, h);
        EXPECT_EQ(frame.pixels, packed);
        EXPECT_EQ(frame.palette[0], 0x123456u);
    }
}

// The drawing thread's copy of the screen finds the band of rows that changed
// since its last update, the screen's rows a pitch apart and the copy's packed:
// none when nothing did, every row after a new size, a new palette or a
// forget, and the rows from the first to the last that differ otherwise.
TEST(FrameTest, ScreenCopyFindsTheChangedRows) {
    const int w = 37, h = 9, pitch = gfx::row_pitch(w);
    std::vector<uint8_t> screen(static_cast<size_t>(pitch * h), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) screen[static_cast<size_t>(y * pitch + x)] = static_cast<uint8_t>(x * y);
    uint32_t palette[256] = {0x123456};
    const auto packed = [&] {
        std::vector<uint8_t> rows;
        for (int y = 0; y < h; ++y) rows.insert(rows.end(), screen.begin() + y * pitch, screen.begin() + y * pitch + w);
        return rows;
    };
    display_frame::ScreenCopy copy;
    display_frame::Band band = copy.update(screen.data(), w, h, pitch, palette);
    EXPECT_EQ(band.top, 0);
    EXPECT_EQ(band.rows, h);
    EXPECT_EQ(copy.frame().pixels, packed());

    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pixels;  // x, y changed
        int top, rows;
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"one middle row", {{5, 4}}, 4, 1},
        {"the first and the last pixel", {{0, 0}, {w - 1, h - 1}}, 0, h},
        {"two rows apart", {{w - 1, 2}, {3, 6}}, 2, 5},
        {"the last row", {{10, h - 1}}, h - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto [x, y] : c.pixels) screen[static_cast<size_t>(y * pitch + x)] ^= 0x5A;
        screen[static_cast<size_t>(pitch - 1)] ^= 0x77;  // the padding is no part of the screen
        band = copy.update(screen.data(), w, h, pitch, palette);
        EXPECT_EQ(band.top, c.rows == 0 ? 0 : c.top);
        EXPECT_EQ(band.rows, c.rows);
        EXPECT_EQ(copy.frame().pixels, packed());
    }

    palette[7] = 0xABCDEF;
    band = copy.update(screen.data(), w, h, pitch, palette);
    EXPECT_EQ(band.rows, h) << "a new palette changes every row";
    EXPECT_EQ(copy.frame().palette[7], 0xABCDEFu);
    EXPECT_EQ(copy.update(screen.data(), w, h, pitch, palette).rows, 0);
    copy.forget();
    EXPECT_EQ(copy.update(screen.data(), w, h, pitch, palette).rows, h) << "forgotten";
    band = copy.update(screen.data(), w, h - 2, pitch, palette);
    EXPECT_EQ(band.rows, h - 2) << "a new size";
    EXPECT_EQ(copy.frame().height, h - 2);

    // The band's rows handed over, with the screen's size and palette.
    display_frame::Frame rows;
    rows.take_rows(copy.frame(), {2, 3});
    EXPECT_EQ(rows.top, 2);
    EXPECT_EQ(rows.rows(), 3);
    EXPECT_EQ(rows.height, h - 2);
    EXPECT_EQ(rows.palette[7], 0xABCDEFu);
    EXPECT_TRUE(std::equal(rows.pixels.begin(), rows.pixels.end(), copy.frame().pixels.begin() + 2 * w));
}

}  // namespace
