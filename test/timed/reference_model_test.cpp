// The reference model against the graphics library, shape by shape, in every
// vector build this CPU runs: the same pixels on and around each shape,
// inside the clip and cut by its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"
#include "seams.h"
#include "timed/proof/reference_model.h"

namespace {

using reference::Box;
using reference::Picture;

// Each test goes through these in order and leaves out a build for which use_vectors returns
// false, so on a CPU without AVX-512 the last entry adds no checks.
constexpr seams::Vectors builds[] = {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512};

// Copies the box from the screen, its right and bottom edges included. Coordinates count from the
// screen's corner, not the viewport's, so that a picture can reach past the clip and show what was
// drawn outside it.
Picture read_screen(const Box& b) {
    Picture p(b);
    for (int32_t y = b.top; y <= b.bottom; ++y)
        for (int32_t x = b.left; x <= b.right; ++x) p.at(x, y) = seams::pixel(x, y);
    return p;
}

// The first pixel where the screen differs from the picture, or "".
std::string first_difference(const Picture& expected) {
    const Box& b = expected.area;
    // Rows go from the top and each row from the left, so the pixel reported is the highest that
    // differs, and the leftmost of its row.
    for (int32_t y = b.top; y <= b.bottom; ++y)
        for (int32_t x = b.left; x <= b.right; ++x)
            if (seams::pixel(x, y) != expected.at(x, y))
                return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") model " +
                       std::to_string(expected.at(x, y)) + ", library " + std::to_string(seams::pixel(x, y));
    return "";
}

// A screen of this mode with a pattern of its own, so that a pixel drawn in
// the wrong place shows; the viewport is `clip`.
void fresh_screen(int16_t mode, const Box& clip) {
    seams::reset();
    ASSERT_NE(select_mode(mode), 0);
    // The pattern has to reach outside the clip, so the viewport is the whole screen while it is
    // drawn and shrinks to the clip only afterwards.
    set_view(0, 0, static_cast<int16_t>(seams::screen_width() - 1), static_cast<int16_t>(seams::screen_height() - 1));
    for (int32_t y = 0; y < 200; ++y) {
        // Colours 1 to 7 repeat down the rows, so a row differs from the six above and the six
        // below it, and black never occurs in the pattern.
        set_colour(static_cast<int16_t>(y % 7 + 1));
        rectangle(draw_filled, 0, static_cast<int16_t>(y), 399, static_cast<int16_t>(y));
    }
    set_view(static_cast<int16_t>(clip.left), static_cast<int16_t>(clip.top), static_cast<int16_t>(clip.right),
             static_cast<int16_t>(clip.bottom));
}

// The library's drawing (in viewport coordinates, origin at the clip's
// top-left) against the model's (screen coordinates), over the shape's box
// and three pixels around it.
void expect_same(const Box& shape, const std::function<void()>& library, const std::function<void(Picture&)>& model) {
    // Places left of the clip can start off the screen: a shape 200 wide at l - w + 1 starts at x
    // = 100 - 200 + 1 = -99. The box is cut at 0 there, as the screen has no such pixels to read.
    // The right and bottom need no cut, because the shapes used here end well inside the screen.
    const Box around{std::max(shape.left - 3, 0), std::max(shape.top - 3, 0), shape.right + 3, shape.bottom + 3};
    // The screen must be read before library() runs. The model then draws on what earlier shapes
    // left behind, and a pixel the library touches outside the shape shows as a difference. Read
    // afterwards, the picture would already hold the library's own pixels.
    Picture expected = read_screen(around);
    model(expected);
    library();
    EXPECT_EQ(first_difference(expected), "");
}

// A clip box in the middle of the patterned area; shapes are placed across
// its edges and corners as well as inside.
constexpr Box clip{100, 60, 260, 150};

// Places across the clip: inside, over each edge and each corner.
std::vector<std::pair<int32_t, int32_t>> places(int32_t w, int32_t h) {
    const int32_t l = clip.left, t = clip.top, r = clip.right, b = clip.bottom;
    return {{l + 20, t + 10},       {l - w / 2, t + 10}, {r - w / 2, t + 10},
            {l + 20, t - h / 2},    {l + 20, b - h / 2}, {l - w / 2, t - h / 2},
            {r - w / 3, b - h / 3}, {l - w + 1, t + 5},  {r, b - h + 1}};
}

TEST(ReferenceModel, FilledEllipsesOfEverySizeUpTo40InsideAndCutByTheClip) {
    for (seams::Vectors v : builds) {
        fresh_screen(mode_640x480x256, clip);
        // The build is chosen after fresh_screen, because that function resets the seams.
        if (!seams::use_vectors(v)) continue;
        SCOPED_TRACE(static_cast<int>(v));
        for (int32_t w = 1; w <= 40; ++w) {
            // Up to width 24 every height is tried; beyond it 1, 4, 7 and so on to 40, which keeps
            // the count near 1200 sizes at nine places each.
            for (int32_t h = 1; h <= 40; h += (w <= 24 ? 1 : 3)) {
                for (const auto& [x, y] : places(w, h)) {
                    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(x) + ", " +
                                 std::to_string(y));
                    // The colour stays between 32 and 231, clear of the pattern's 1 to 7, and
                    // changes with the size: 1 x 1 gives 40, 40 x 40 gives 152.
                    const uint8_t colour = static_cast<uint8_t>(32 + (w * 7 + h) % 200);
                    set_colour(colour);
                    // The library gets the top-left corner first and the model the bottom-right
                    // one.
                    expect_same(
                        {x, y, x + w - 1, y + h - 1},
                        [&] {
                            ellipse(draw_filled, static_cast<int16_t>(x - clip.left),
                                    static_cast<int16_t>(y - clip.top), static_cast<int16_t>(x - clip.left + w - 1),
                                    static_cast<int16_t>(y - clip.top + h - 1));
                        },
                        [&](Picture& p) { reference::filled_ellipse(p, clip, x + w - 1, y + h - 1, x, y, colour); });
                    // Stops at the first shape that differs, since one fault would otherwise be
                    // reported for thousands of shapes.
                    if (HasFailure()) return;
                }
            }
        }
    }
}

TEST(ReferenceModel, FilledRectanglesAndSetpixelRowsAcrossTheClipEdges) {
    for (seams::Vectors v : builds) {
        fresh_screen(mode_800x600x16, clip);
        if (!seams::use_vectors(v)) continue;
        SCOPED_TRACE(static_cast<int>(v));
        // Widths 31 to 33 and 64 lie at the 32 bytes of an AVX2 register and the 64 of an AVX-512
        // one; 161 is the clip's own width, and 200 is wider than the clip.
        for (int32_t w : {1, 2, 31, 32, 33, 64, 161, 200}) {
            for (const auto& [x, y] : places(w, 9)) {
                SCOPED_TRACE(std::to_string(w) + " at " + std::to_string(x) + ", " + std::to_string(y));
                set_colour(static_cast<int16_t>(w % 15 + 1));
                const uint8_t c = static_cast<uint8_t>(w % 15 + 1);
                expect_same(
                    {x, y, x + w - 1, y + 8},
                    [&] {
                        // The right edge is passed before the left, so the library has to put the
                        // two in order itself.
                        rectangle(draw_filled, static_cast<int16_t>(x - clip.left + w - 1),
                                  static_cast<int16_t>(y - clip.top), static_cast<int16_t>(x - clip.left),
                                  static_cast<int16_t>(y - clip.top + 8));
                    },
                    [&](Picture& p) {
                        reference::filled_box(p, clip, {x, y, x + w - 1, y + 8}, c);
                    });
                // A row of setpixels, each in its own colour.
                expect_same(
                    {x, y, x + w - 1, y},
                    [&] {
                        for (int32_t i = 0; i < w; ++i) {
                            // The count runs past 15 on purpose: in 16 colours only the low four
                            // bits may reach the screen, so i = 17 must draw colour 1, as the
                            // model's i & 15 says.
                            set_colour(static_cast<int16_t>(i));
                            setpixel(static_cast<int16_t>(x - clip.left + i), static_cast<int16_t>(y - clip.top));
                        }
                    },
                    [&](Picture& p) {
                        for (int32_t i = 0; i < w; ++i)
                            reference::pixel(p, clip, x + i, y, static_cast<uint8_t>(i & 15));
                    });
                if (HasFailure()) return;
            }
        }
    }
}

TEST(ReferenceModel, LinesOfEverySlopeInsideAndCutByTheClip) {
    for (seams::Vectors v : builds) {
        fresh_screen(mode_640x480x16, clip);
        if (!seams::use_vectors(v)) continue;
        SCOPED_TRACE(static_cast<int>(v));
        const int32_t cx = clip.left + 40, cy = clip.top + 40;
        std::vector<std::pair<int32_t, int32_t>> ends;
        // The ends lie on the four sides of a square of 181 pixels around (140, 100), which
        // reaches past the clip's left, top and bottom edges.
        for (int32_t d = -90; d <= 90; d += 7)
            ends.insert(ends.end(), {{cx + d, cy - 90}, {cx + d, cy + 90}, {cx - 90, cy + d}, {cx + 90, cy + d}});
        // Steps of 7 from -90 pass over 0, so the fan from the centre has no level line. These
        // ends add one, along with a single point, an exact diagonal and a nearly level line that
        // ends off the screen at x = -60.
        ends.insert(ends.end(), {{cx, cy}, {cx + 1, cy}, {cx + 5, cy + 5}, {cx - 200, cy + 1}});
        for (const auto& [x, y] : ends) {
            // The second start, (97, 152), is outside the clip on two sides, so a line from it
            // must enter the clip partway along, if it does at all.
            for (const auto& [fx, fy] : {std::pair{cx, cy}, std::pair{clip.left - 3, clip.bottom + 2}}) {
                SCOPED_TRACE(std::to_string(fx) + ", " + std::to_string(fy) + " to " + std::to_string(x) + ", " +
                             std::to_string(y));
                set_colour(12);
                expect_same(
                    {std::min(fx, x), std::min(fy, y), std::max(fx, x), std::max(fy, y)},
                    [&] {
                        move_pen(static_cast<int16_t>(fx - clip.left), static_cast<int16_t>(fy - clip.top));
                        lineto(static_cast<int16_t>(x - clip.left), static_cast<int16_t>(y - clip.top));
                    },
                    [&](Picture& p) { reference::line(p, clip, fx, fy, x, y, 12); });
                if (HasFailure()) return;
            }
        }
    }
}

// An image of w x h pixels grabbed from a patterned area of the screen.
std::vector<uint8_t> grabbed_image(int32_t w, int32_t h) {
    // The image is drawn at (400, 300), outside the clip and below the pattern, so the whole
    // screen must be the viewport until it is grabbed.
    set_view(0, 0, static_cast<int16_t>(seams::screen_width() - 1), static_cast<int16_t>(seams::screen_height() - 1));
    for (int32_t i = 0; i < w; ++i) {
        // Neighbouring columns differ in colour, which shows a shift sideways. The pixel set in
        // each column at row i % h runs diagonally and shows a shift up or down; its colour, i +
        // 9, differs from the column's in the low four bits for every i.
        set_colour(static_cast<int16_t>(i * 5 + 3));
        rectangle(draw_filled, static_cast<int16_t>(400 + i), 300, static_cast<int16_t>(400 + i),
                  static_cast<int16_t>(300 + h - 1));
        set_colour(static_cast<int16_t>(i + 9));
        setpixel(static_cast<int16_t>(400 + i), static_cast<int16_t>(300 + i % h));
    }
    // The size is asked for with the same corners that grab_image gets, so the buffer fits what is
    // written to it.
    std::vector<uint8_t> image(static_cast<size_t>(
        image_bytes(400, 300, static_cast<int16_t>(400 + w - 1), static_cast<int16_t>(300 + h - 1))));
    grab_image(400, 300, static_cast<int16_t>(400 + w - 1), static_cast<int16_t>(300 + h - 1), image.data());
    // The caller draws in coordinates that count from the clip's corner, so the clip must be the
    // viewport again on return.
    set_view(static_cast<int16_t>(clip.left), static_cast<int16_t>(clip.top), static_cast<int16_t>(clip.right),
             static_cast<int16_t>(clip.bottom));
    return image;
}

TEST(ReferenceModel, PutimageInBothDepthsCutByTheClipOnEverySide) {
    for (int16_t mode : {mode_640x480x16, mode_640x480x256}) {
        for (seams::Vectors v : builds) {
            fresh_screen(mode, clip);
            if (!seams::use_vectors(v)) continue;
            SCOPED_TRACE(std::to_string(mode) + " build " + std::to_string(static_cast<int>(v)));
            // Placed at l + 20, an image 141 wide ends exactly on the clip's right edge, 120 + 140
            // = 260, while one of 170 is cut there.
            for (int32_t w : {1, 7, 33, 64, 65, 141, 170}) {
                const std::vector<uint8_t> image = grabbed_image(w, 23);
                for (const auto& [x, y] : places(w, 23)) {
                    SCOPED_TRACE(std::to_string(w) + " at " + std::to_string(x) + ", " + std::to_string(y));
                    expect_same(
                        {x, y, x + w - 1, y + 22},
                        [&] {
                            putimage(static_cast<int16_t>(x - clip.left), static_cast<int16_t>(y - clip.top),
                                     image.data(), put_copy);
                        },
                        [&](Picture& p) {
                            // The last argument is the highest colour of the mode, 15 or 255.
                            reference::put_image(p, clip, x, y, image.data(),
                                                 static_cast<uint8_t>(mode == mode_640x480x16 ? 15 : 255));
                        });
                    if (HasFailure()) return;
                }
            }
        }
    }
}

}  // namespace
