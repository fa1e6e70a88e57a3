// Image buffers: their size, their layout, grab and put in both depths,
// clipping and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

// Draws a computed colour pattern on the emulated screen, copies rectangles of it through image
// buffers, and compares headers, pixel bytes and screen contents with values recomputed from the
// same formula. The tests first select a mode, since buffer depth, row size and the expected
// colours all follow the current mode. Coordinates passed to grab and put are relative to the
// current view, which also clips them, so a view set by one step changes what the next one copies.
// The seams are reset before and after each test.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }

    // A screen of distinct colours: pixel (x, y) = (7x + 3y + x*y) masked.
    static void pattern() {
        // Needs a selected graphics mode: the size is read from the screen, and expected() masks
        // with the depth of the current mode. After a mode change the pattern has to be drawn
        // again.
        const int w = seams::screen_width(), h = seams::screen_height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                set_colour(static_cast<int16_t>(expected(x, y)));
                setpixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
    }
    static int expected(int x, int y) { return (7 * x + 3 * y + x * y) & get_mask(); }
    // Asked anew on each call, so expected() changes its result with the mode. A text mode, with a
    // screen width of 0, falls to the 16-colour mask. Example: pixel (20, 20) gives 600, which is
    // 88 under mask 255 and 8 under mask 15.
    static int get_mask() { return seams::screen_width() != 0 && colours() == 256 ? 255 : 15; }
    static int colours() {
        ModeInfo info{};
        mode_info(&info);
        return info.colours;
    }
    // Leaves the view at the full 640 x 480 screen, so a caller that wants a smaller one must set
    // it afterwards.
    static void blank(int colour) {
        set_view(0, 0, 639, 479);
        set_colour(static_cast<int16_t>(colour));
        rectangle(draw_filled, 0, 0, 639, 479);
    }
};

std::vector<uint8_t> grab(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Sized for the rectangle asked for, before clipping, so a clipped grab fills only the front.
    // The 0xEE fill makes bytes that were never written stand out, for instance row padding that
    // should be zero.
    std::vector<uint8_t> buffer(static_cast<size_t>(image_bytes(x1, y1, x2, y2)), 0xEE);
    grab_image(x1, y1, x2, y2, buffer.data());
    return buffer;
}

// Reads 16-bit header word i, low byte first: 0 is the width, 1 the height, 2 the bits per pixel.
// Pixel data starts at byte 6.
int field(const std::vector<uint8_t>& b, size_t i) { return b[2 * i] | b[2 * i + 1] << 8; }

TEST_F(ImageTest, ImageBytesFollowsTheModesDepth) {
    struct Case {
        int16_t mode, x1, y1, x2, y2;
        int32_t bytes;
    };
    // Both corners are inclusive. A 16-colour row takes 4 bytes for every 8 pixels begun: 141
    // pixels make 18 groups, so 72 bytes. A 256-colour row takes one byte a pixel with no padding.
    const Case cases[] = {
        {18, 0, 0, 140, 100, 6 + 72 * 101},  // the test screen's pattern image
        {18, 0, 0, 0, 0, 6 + 4},
        {18, 0, 0, 7, 0, 6 + 4},
        {18, 0, 0, 8, 0, 6 + 8},
        {18, 9, 5, 1, 2, 6 + 8 * 4},  // reversed corners
        {257, 0, 0, 140, 100, 6 + 141 * 101},
        {257, 10, 3, 5, 3, 6 + 6},
        {-1, 0, 0, 8, 1, 6 + 8 * 2},  // text mode: the 16-colour rule
        {261, -32768, 0, 32767, 0, 6 + 65536},
        // Too big for 32 bits: saturated, never wrapped to a small size.
        {260, -32768, -32768, 32767, 32767, INT32_MAX},
        {261, -32768, -32768, 32767, 32767, INT32_MAX},
    };
    // For the full 16-bit range, half a byte a pixel already gives 32768 * 65536 = 2^31, one past
    // INT32_MAX. At one byte a pixel the product is 2^32, which would wrap to 0 and leave just the
    // 6 header bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ": " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        ASSERT_NE(select_mode(c.mode), 0);
        EXPECT_EQ(image_bytes(c.x1, c.y1, c.x2, c.y2), c.bytes);
    }
}

TEST_F(ImageTest, GrabbedBuffersHaveTheDocumentedLayout) {
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    const int colours[2][3] = {{1, 2, 3}, {10, 11, 15}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            set_colour(static_cast<int16_t>(colours[y][x]));
            setpixel(static_cast<int16_t>(5 + x), static_cast<int16_t>(7 + y));
        }
    // The corners are passed reversed, yet the rows must come out top to bottom and left to right.
    const std::vector<uint8_t> four = grab(7, 8, 5, 7);
    // Two pixels share a byte, the left one in the high nibble: colours 1, 2, 3 become 0x12, 0x30.
    // Each row is then filled with zeros to 4 bytes.
    const std::vector<uint8_t> expected4 = {3, 0, 2, 0, 4, 0, 0x12, 0x30, 0, 0, 0xAB, 0xF0, 0, 0};
    EXPECT_EQ(four, expected4);

    ASSERT_NE(select_mode(mode_640x480x256), 0);
    set_colour(200);
    setpixel(5, 7);
    set_colour(17);
    setpixel(6, 8);
    const std::vector<uint8_t> eight = grab(5, 7, 6, 8);
    // Only two of the four pixels were set. The other two are expected as 0, so this relies on the
    // mode change leaving a cleared screen.
    const std::vector<uint8_t> expected8 = {2, 0, 2, 0, 8, 0, 200, 0, 0, 17};
    EXPECT_EQ(eight, expected8);
}

// Every width from 1 to 70 and longer ones around each copy size class, put
// from 3 pixels left of the clip to one right of its left edge: odd nibble
// starts, short and long rows.
TEST_F(ImageTest, GrabAndPutRoundTripInBothDepths) {
    for (int16_t mode : {mode_640x480x16, mode_640x480x256}) {
        SCOPED_TRACE(mode);
        ASSERT_NE(select_mode(mode), 0);
        pattern();
        std::vector<int> widths;
        for (int w = 1; w <= 70; ++w) widths.push_back(w);
        for (int w : {127, 128, 129, 133, 141, 255, 256, 257, 258, 300, 553}) widths.push_back(w);
        for (int w : widths) {
            const int16_t x1 = static_cast<int16_t>(3 + w % 5), y1 = 2, x2 = static_cast<int16_t>(x1 + w - 1), y2 = 6;
            // The put loop below leaves the view at (20, 200), which would shift the grab. The
            // source rows 2 to 6 themselves stay intact, because the puts touch only rows from 200
            // down.
            set_view(0, 0, 639, 479);
            const std::vector<uint8_t> image = grab(x1, y1, x2, y2);
            ASSERT_EQ(field(image, 0), w);
            ASSERT_EQ(field(image, 1), 5);
            ASSERT_EQ(field(image, 2), mode == mode_640x480x16 ? 4 : 8);
            for (int dx = -3; dx <= 1; ++dx) {
                SCOPED_TRACE(testing::Message() << "width " << w << " at " << dx);
                set_view(20, 200, 639, 479);
                set_colour(0);
                rectangle(draw_filled, 0, 0, 600, 7);
                putimage(static_cast<int16_t>(dx), 0, image.data(), put_copy);
                // Runs past the right end of the image to catch a row drawn too long. With dx =
                // -3, column 0 must show image column 3, and a 1-pixel image must leave everything
                // 0.
                for (int x = 0; x <= w + 1; ++x) {
                    const int got = seams::pixel(20 + x, 200);
                    const int sx = x - dx;
                    const int want = sx >= 0 && sx < w ? expected(x1 + sx, y1) : 0;
                    ASSERT_EQ(got, want) << "column " << x;
                }
                if (-dx < w) {  // the last row, where anything is drawn
                    ASSERT_EQ(seams::pixel(20 + std::max(dx, 0), 204), expected(x1 + std::max(dx, 0) - dx, y1 + 4));
                }
                // The image is 5 rows high, so screen row 205 is the first one below it and must
                // keep the cleared colour.
                ASSERT_EQ(seams::pixel(20, 205), 0);
            }
        }
    }
}

// The wide row loops of grab and put: every width 1..300 at every offset in a
// 64-byte line, from an even and an odd first pixel of the image, plain and
// inverse, in each vector build this CPU runs.
TEST_F(ImageTest, RowsOfEveryWidthAndAlignmentInEveryVectorBuild) {
    for (seams::Vectors v : {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512}) {
        for (int16_t mode : {mode_640x480x16, mode_640x480x256}) {
            seams::reset();
            ASSERT_NE(select_mode(mode), 0);
            if (!seams::use_vectors(v)) continue;
            pattern();
            const uint8_t* fb = seams::framebuffer();
            const int pitch = seams::screen_pitch(), mask = get_mask();
            // The row's address modulo 64. With shift 16 and a = 5, x becomes 128 + 53 = 181, and
            // 16 + 181 = 197 is 5 past a multiple of 64.
            const int shift = static_cast<int>(reinterpret_cast<uintptr_t>(fb + 300 * pitch) & 63);
            // Wide enough for the largest put: 300 columns after 1 skipped, so the right edge is
            // also cut by the view and not by the end of the image.
            const std::vector<uint8_t> image = grab(0, 0, 301, 2);  // 302 x 3
            for (int w = 1; w <= 300; ++w) {
                for (int a = 0; a < 64; ++a) {
                    const int x = 128 + (a - shift + 64) % 64;  // row 300 starts `a` bytes into a line
                    const int16_t action = (w + a) % 7 == 0 ? put_inverse : put_copy;
                    const int skip = a & 1;  // image columns cut off on the left
                    SCOPED_TRACE(testing::Message() << "build " << static_cast<int>(v) << " mode " << mode << " width "
                                                    << w << " at " << a);
                    set_view(0, 0, 639, 479);
                    // Grabs from row 5, whose alignment may differ from that of row 300. As x runs
                    // through 64 neighbouring columns, the grab still meets every offset.
                    const std::vector<uint8_t> strip =
                        grab(static_cast<int16_t>(x), 5, static_cast<int16_t>(x + w - 1), 7);
                    const size_t row =
                        mode == mode_640x480x16 ? 4 * static_cast<size_t>((w + 7) / 8) : static_cast<size_t>(w);
                    ASSERT_EQ(strip.size(), 6 + 3 * row);
                    for (int y = 0; y < 3; ++y)
                        for (int i = 0; i < w; ++i) {
                            const int want = expected(x + i, 5 + y);
                            const size_t at = 6 + static_cast<size_t>(y) * row;
                            // Even columns sit in the high nibble, odd ones in the low nibble.
                            const int got = mode == mode_640x480x16
                                                ? strip[at + static_cast<size_t>(i / 2)] >> ((i & 1) != 0 ? 0 : 4) & 15
                                                : strip[at + static_cast<size_t>(i)];
                            if (got != want) FAIL() << "grabbed " << i << "," << y;
                        }

                    set_colour(0);
                    // Must come before the view is narrowed, as it also clears rows 299 and 303,
                    // the guard rows above and below the put.
                    rectangle(draw_filled, 0, 299, 639, 303);
                    set_view(static_cast<int16_t>(x), 300, static_cast<int16_t>(x + w - 1), 302);
                    // An odd offset puts the image one column left of the view, so the first
                    // visible pixel comes from a low nibble in 16 colours.
                    putimage(static_cast<int16_t>(-skip), 0, image.data(), action);
                    for (int y = 299; y <= 303; ++y)
                        for (int col = x - 64; col < x + w + 64; ++col) {
                            int want = 0;
                            if (y >= 300 && y <= 302 && col >= x && col < x + w) {
                                want = expected(col - x + skip, y - 300);
                                if (action == put_inverse) want = ~want & mask;
                            }
                            if (fb[y * pitch + col] != want) FAIL() << "put " << col << "," << y;
                        }
                }
            }
        }
    }
}

TEST_F(ImageTest, InversePutIsTheComplementInTheModesColours) {
    for (int16_t mode : {mode_640x480x16, mode_640x480x256}) {
        SCOPED_TRACE(mode);
        ASSERT_NE(select_mode(mode), 0);
        pattern();
        const std::vector<uint8_t> image = grab(10, 10, 46, 14);
        // The complement stays inside the mode's depth: colour 3 becomes 12 in 16 colours and 252
        // in 256. The width of 37 is odd, so the last 16-colour byte is half used.
        putimage(100, 50, image.data(), put_inverse);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(seams::pixel(100 + x, 50 + y), ~expected(10 + x, 10 + y) & get_mask()) << x << "," << y;
    }
}

TEST_F(ImageTest, ImagesOfTheOtherDepthAreMaskedToTheMode) {
    ASSERT_NE(select_mode(mode_640x480x256), 0);
    pattern();
    const std::vector<uint8_t> eight = grab(20, 20, 52, 22);
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    pattern();
    const std::vector<uint8_t> four = grab(20, 20, 52, 22);
    putimage(0, 0, eight.data(), put_copy);
    putimage(0, 10, eight.data(), put_inverse);
    for (int x = 0; x < 33; ++x) {
        // The full 8-bit value held in the image. At x = 0 it is 88, so the copy shows 8 and the
        // inverse 7.
        const int v = (7 * (20 + x) + 3 * 20 + (20 + x) * 20) & 255;
        ASSERT_EQ(seams::pixel(x, 0), v & 15) << x;
        ASSERT_EQ(seams::pixel(x, 10), ~v & 15) << x;
    }
    ASSERT_NE(select_mode(mode_640x480x256), 0);
    putimage(0, 0, four.data(), put_copy);
    putimage(0, 10, four.data(), put_inverse);
    for (int x = 0; x < 33; ++x) {
        // Worked out by hand because expected() would now mask with 255, while the image holds
        // 4-bit colours. The inverse is taken over all 8 bits of the mode: 8 becomes 247.
        const int v = (7 * (20 + x) + 3 * 20 + (20 + x) * 20) & 15;
        ASSERT_EQ(seams::pixel(x, 0), v) << x;
        ASSERT_EQ(seams::pixel(x, 10), ~v & 255) << x;
    }
}

TEST_F(ImageTest, GrabIsCutToTheClipRectangle) {
    ASSERT_NE(select_mode(mode_640x480x256), 0);
    pattern();
    set_view(100, 100, 119, 109);  // origin (100, 100), 20 x 10
    // Asks for screen columns 95 to 107 and rows 104 to 130, of which the view keeps 8 x 6. The
    // rows are packed at the clipped width, so the last pixel is byte 6 + 48 - 1.
    std::vector<uint8_t> image = grab(-5, 4, 7, 30);
    EXPECT_EQ(field(image, 0), 8);  // columns 100..107
    EXPECT_EQ(field(image, 1), 6);  // rows 104..109
    EXPECT_EQ(image[6], expected(100, 104));
    EXPECT_EQ(image[6 + 8 * 6 - 1], expected(107, 109));

    // An empty result still gets a header, with zero size and the mode's depth.
    image = grab(30, 0, 40, 5);  // wholly right of the clip
    EXPECT_EQ(field(image, 0), 0);
    EXPECT_EQ(field(image, 1), 0);
    EXPECT_EQ(field(image, 2), 8);
}

TEST_F(ImageTest, PutIsCutAtEachEdgeAndFarOffScreen) {
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    pattern();
    const std::vector<uint8_t> image = grab(0, 0, 9, 5);  // 10 x 6
    struct Case {
        int16_t x, y;
        int first_x, first_y, last_x, last_y;  // the drawn part, in view coordinates; first > last: none
    };
    // At (-9, -5) only the image's bottom right pixel is left, and at (-10, 0) nothing. For x =
    // 32760 the right edge is 32769, past the 16-bit range; if it wrapped, the image could seem to
    // reach the view.
    const Case cases[] = {
        {-4, 1, 0, 1, 5, 6},     {14, 1, 14, 1, 19, 6},      {3, -2, 3, 0, 12, 3},        {3, 8, 3, 8, 12, 11},
        {-9, -5, 0, 0, 0, 0},    {-10, 0, 1, 0, 0, 0},       {20, 0, 1, 0, 0, 0},         {0, 12, 1, 0, 0, 0},
        {-32768, 0, 1, 0, 0, 0}, {32767, 32767, 1, 0, 0, 0}, {32760, -32768, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        blank(0);
        set_view(200, 300, 219, 311);  // 20 x 12
        putimage(c.x, c.y, image.data(), put_copy);
        set_view(0, 0, 639, 479);
        // Covers the view and at least 8 pixels around it, so drawing outside the clip is caught
        // too.
        for (int y = 290; y < 320; ++y)
            for (int x = 190; x < 230; ++x) {
                const int vx = x - 200, vy = y - 300;
                const bool in = vx >= c.first_x && vx <= c.last_x && vy >= c.first_y && vy <= c.last_y;
                const int want = in ? expected(vx - c.x, vy - c.y) : 0;
                ASSERT_EQ(seams::pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST_F(ImageTest, BadInputDrawsNothing) {
    ASSERT_NE(select_mode(mode_640x480x256), 0);
    grab_image(0, 0, 10, 10, nullptr);
    putimage(0, 0, nullptr, put_copy);

    pattern();
    std::vector<uint8_t> image = grab(0, 0, 3, 3);
    blank(0);
    // These action values are neither copy nor inverse, and each must leave the blank screen
    // alone.
    for (int16_t action : {int16_t{0}, int16_t{1}, int16_t{4}, int16_t{-1}}) putimage(0, 0, image.data(), action);
    const std::vector<uint8_t> zero_wide = {0, 0, 5, 0, 8, 0};
    const std::vector<uint8_t> zero_high = {5, 0, 0, 0, 8, 0};
    // A 1 x 1 image claiming 2 bits a pixel. Its data byte is 0xFF, so drawing it in either known
    // depth would show.
    const std::vector<uint8_t> odd_depth = {1, 0, 1, 0, 2, 0, 0xFF};
    putimage(0, 0, zero_wide.data(), put_copy);
    putimage(0, 0, zero_high.data(), put_copy);
    putimage(0, 0, odd_depth.data(), put_copy);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(seams::pixel(x, y), 0);

    // Text mode: no screen, nothing written into the buffer either.
    ASSERT_NE(select_mode(mode_text_startup), 0);
    // Large enough for a 2 x 2 image under the 16-colour rule, 6 + 4 * 2 = 14 bytes.
    std::vector<uint8_t> untouched(16, 0xEE);
    grab_image(0, 0, 1, 1, untouched.data());
    putimage(0, 0, image.data(), put_copy);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE));

    // Rejected calls count as well. The grabs are the null one, the 4 x 4 image and the text mode
    // one; the puts are one null, four bad actions, three bad headers and one in text mode.
    EXPECT_EQ(seams::calls().grab_image, 3);
    EXPECT_EQ(seams::calls().putimage, 9);
}

}  // namespace
