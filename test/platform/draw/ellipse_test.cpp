// The ellipse's shape, pixel for pixel, against the half-width computation it
// has always had (kept here as the reference): every box size up to 64 x 64,
// thin, flat and huge boxes, sizes drawn in a mixed order, and clipped boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

// The reference: the half-widths of the rows from the top row to the middle
// one, in doubled units around the centre, worked out by search as the
// library first did it.
std::vector<int32_t> reference_half_widths(int32_t w, int32_t h) {
    const int32_t rows = (h + 1) / 2;
    std::vector<int32_t> half(static_cast<size_t>(rows));
    const uint64_t A = static_cast<uint64_t>(w), B = static_cast<uint64_t>(h);
    const uint64_t AA = A * A, BB = B * B;
    const int32_t widest = w - 1, parity = widest & 1;
    int32_t d = 0;
    for (int32_t r = 0; r < rows; ++r) {
        const uint64_t dy = static_cast<uint64_t>(h - 1 - 2 * r);
        const uint64_t room = AA * (BB - dy * dy);
        while (d < widest && static_cast<uint64_t>(d + 1) * static_cast<uint64_t>(d + 1) * BB <= room) ++d;
        int32_t k = ((d ^ parity) & 1) != 0 ? d - 1 : d;
        if (k < parity) k = parity;
        half[static_cast<size_t>(r)] = k;
    }
    half[static_cast<size_t>(rows - 1)] = widest;
    return half;
}

struct Box {
    int32_t left, top, right, bottom;
};

// A screen-sized picture that the reference paints, clipped as the library clips.
struct Picture {
    int32_t width, height;
    std::vector<uint8_t> pixels;

    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}

    void span(int32_t x1, int32_t x2, int32_t y, const Box& clip, uint8_t c) {
        if (y < clip.top || y > clip.bottom) return;
        for (int32_t x = std::max(x1, clip.left); x <= std::min(x2, clip.right); ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c;
    }

    // The ellipse in physical box b, as the library draws it.
    void ellipse(const Box& b, const Box& clip, bool filled, uint8_t c) {
        const int32_t w = b.right - b.left + 1, h = b.bottom - b.top + 1;
        if (w <= 2 || h <= 2) {
            for (int32_t y = b.top; y <= b.bottom; ++y) span(b.left, b.right, y, clip, c);
            return;
        }
        const std::vector<int32_t> half = reference_half_widths(w, h);
        const int32_t cx2 = b.left + b.right;
        int32_t prev_l = 0, prev_r = 0;
        for (int32_t r = 0; r < static_cast<int32_t>(half.size()); ++r) {
            const int32_t k = half[static_cast<size_t>(r)];
            const int32_t l = (cx2 - k) >> 1, rr = (cx2 + k) >> 1;
            // The outline keeps each row's ends, reaching back to one pixel
            // past the ends of the row before.
            const int32_t le = filled || r == 0 ? rr : std::max(l, prev_l - 1);
            const int32_t rs = filled || r == 0 ? l : std::min(rr, prev_r + 1);
            for (const int32_t y : {b.top + r, b.bottom - r}) {
                if (le + 1 >= rs) {
                    span(l, rr, y, clip, c);
                } else {
                    span(l, le, y, clip, c);
                    span(rs, rr, y, clip, c);
                }
            }
            prev_l = l;
            prev_r = rr;
        }
    }
};

class EllipseShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams::reset();
        ASSERT_NE(select_mode(mode_1024x768x256), 0);
    }
    void TearDown() override { seams::reset(); }

    static Box screen() { return {0, 0, seams::screen_width() - 1, seams::screen_height() - 1}; }

    // Clears the part of the screen and of the picture that a shape may touch.
    static void clear(Picture& p, const Box& area) {
        set_view(0, 0, static_cast<int16_t>(p.width - 1), static_cast<int16_t>(p.height - 1));
        set_colour(0);
        rectangle(draw_filled, static_cast<int16_t>(area.left), static_cast<int16_t>(area.top),
                  static_cast<int16_t>(area.right), static_cast<int16_t>(area.bottom));
        for (int32_t y = area.top; y <= area.bottom; ++y) p.span(area.left, area.right, y, area, 0);
    }

    // The first pixel of the area where the screen and the picture differ.
    static ::testing::AssertionResult same(const Picture& p, const Box& area) {
        const uint8_t* fb = seams::framebuffer();
        const auto pitch = static_cast<size_t>(seams::screen_pitch());
        for (int32_t y = std::max(area.top, 0); y <= std::min(area.bottom, p.height - 1); ++y)
            for (int32_t x = std::max(area.left, 0); x <= std::min(area.right, p.width - 1); ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
                const uint8_t drawn = fb[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)];
                if (drawn != p.pixels[i])
                    return ::testing::AssertionFailure()
                           << "at " << x << "," << y << ": drawn " << int{drawn} << ", reference " << int{p.pixels[i]};
            }
        return ::testing::AssertionSuccess();
    }
};

const int16_t controls[] = {draw_filled, draw_outline};

// The body in each vector build of the row loops that this CPU runs (the
// fixture's reset puts the CPU's own back).
template <typename Body>
void in_every_build(Body body) {
    for (seams::Vectors v : {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512}) {
        if (!seams::use_vectors(v)) continue;
        SCOPED_TRACE(testing::Message() << "build " << static_cast<int>(v));
        body();
        if (::testing::Test::HasFatalFailure()) break;
    }
}

TEST_F(EllipseShapeTest, EveryBoxUpTo64x64IsTheReferenceShapeInEveryVectorBuild) {
    Picture p(seams::screen_width(), seams::screen_height());
    const Box area{0, 0, 70, 70};
    in_every_build([&] {
        for (int32_t w = 1; w <= 64; ++w)
            for (int32_t h = 1; h <= 64; ++h)
                for (const int16_t control : controls) {
                    clear(p, area);
                    const Box b{3, 2, 3 + w - 1, 2 + h - 1};
                    set_colour(9);
                    ellipse(control, static_cast<int16_t>(b.left), static_cast<int16_t>(b.top),
                            static_cast<int16_t>(b.right), static_cast<int16_t>(b.bottom));
                    p.ellipse(b, screen(), control == draw_filled, 9);
                    ASSERT_TRUE(same(p, area)) << w << " x " << h << (control == draw_filled ? " filled" : " outline");
                }
    });
}

TEST_F(EllipseShapeTest, ThinFlatLargeAndHugeBoxesAreTheReferenceShapeInEveryVectorBuild) {
    Picture p(seams::screen_width(), seams::screen_height());
    // Corners as given (either order); the last two reach far past the screen.
    const Box boxes[] = {
        {10, 10, 509, 12},
        {10, 10, 12, 509},
        {5, 20, 1004, 719},
        {7, 7, 8, 8},
        {0, 0, 1023, 3},
        {0, 0, 3, 767},
        {20, 30, 1019, 33},
        {40, 3, 43, 702},
        {1023, 767, 0, 0},
        {100, 100, 102, 600},
        {-32768, -32768, 32767, 32767},
        {-30000, 300, 31000, 420},
    };
    in_every_build([&] {
        for (const Box& given : boxes)
            for (const int16_t control : controls) {
                SCOPED_TRACE(testing::Message() << given.left << "," << given.top << " " << given.right << ","
                                                << given.bottom << (control == draw_filled ? " filled" : " outline"));
                clear(p, screen());
                set_colour(200);
                ellipse(control, static_cast<int16_t>(given.left), static_cast<int16_t>(given.top),
                        static_cast<int16_t>(given.right), static_cast<int16_t>(given.bottom));
                const Box b{std::min(given.left, given.right), std::min(given.top, given.bottom),
                            std::max(given.left, given.right), std::max(given.top, given.bottom)};
                p.ellipse(b, screen(), control == draw_filled, 200);
                ASSERT_TRUE(same(p, screen()));
            }
    });
}

// Sizes interleaved on one screen: each shape is its own, whatever was drawn
// before it.
TEST_F(EllipseShapeTest, SizesInAMixedOrderDrawTheirOwnShapes) {
    Picture p(seams::screen_width(), seams::screen_height());
    clear(p, screen());
    const int32_t sizes[][2] = {{14, 14}, {15, 14}, {14, 15}, {14, 14}, {40, 9}, {14, 14}, {9, 40}, {15, 14}, {3, 3}};
    int32_t x = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& [w, h] : sizes) {
            const Box b{x, 100 * round, x + w - 1, 100 * round + h - 1};
            const int16_t control = (x / 7) % 2 == 0 ? draw_filled : draw_outline;
            set_colour(static_cast<int16_t>(1 + x % 200));
            ellipse(control, static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), static_cast<int16_t>(b.right),
                    static_cast<int16_t>(b.bottom));
            p.ellipse(b, screen(), control == draw_filled, static_cast<uint8_t>(1 + x % 200));
            x += w + 1;
        }
    EXPECT_TRUE(same(p, screen()));
}

// Boxes cut by each side of a view with a moved origin, by the screen's edges,
// and by a view smaller than the box on every side.
TEST_F(EllipseShapeTest, ClippedBoxesAreTheReferenceShapeClippedInEveryVectorBuild) {
    Picture p(seams::screen_width(), seams::screen_height());
    struct Case {
        Box view;  // as given to set_view
        Box box;   // relative to the view's origin
    };
    const Case cases[] = {
        {{100, 100, 300, 250}, {-20, 30, 40, 90}},     // left
        {{100, 100, 300, 250}, {170, 10, 230, 77}},    // right
        {{100, 100, 300, 250}, {50, -33, 90, 20}},     // top
        {{100, 100, 300, 250}, {12, 130, 88, 199}},    // bottom
        {{100, 100, 300, 250}, {-50, -40, 260, 200}},  // every side
        {{100, 100, 300, 250}, {-30, -30, -1, -1}},    // wholly outside
        {{-40, -30, 1100, 800}, {0, 0, 60, 45}},       // the screen's top left
        {{900, 700, 1100, 800}, {50, 20, 200, 120}},   // the screen's bottom right
        {{500, 400, 520, 410}, {-3, -2, 25, 14}},      // a view inside a small box
        {{200, 200, 260, 230}, {-100, 13, 160, 15}},   // a flat box through the view
        {{200, 200, 260, 230}, {29, -90, 31, 120}},    // a thin one
    };
    in_every_build([&] {
        for (const Case& c : cases)
            for (const int16_t control : controls) {
                SCOPED_TRACE(testing::Message()
                             << "view " << c.view.left << "," << c.view.top << " box " << c.box.left << "," << c.box.top
                             << (control == draw_filled ? " filled" : " outline"));
                clear(p, screen());
                set_view(static_cast<int16_t>(c.view.left), static_cast<int16_t>(c.view.top),
                         static_cast<int16_t>(c.view.right), static_cast<int16_t>(c.view.bottom));
                set_colour(77);
                ellipse(control, static_cast<int16_t>(c.box.left), static_cast<int16_t>(c.box.top),
                        static_cast<int16_t>(c.box.right), static_cast<int16_t>(c.box.bottom));
                const Box clip{std::max(c.view.left, 0), std::max(c.view.top, 0), std::min(c.view.right, p.width - 1),
                               std::min(c.view.bottom, p.height - 1)};
                const Box b{c.box.left + c.view.left, c.box.top + c.view.top, c.box.right + c.view.left,
                            c.box.bottom + c.view.top};
                p.ellipse(b, clip, control == draw_filled, 77);
                ASSERT_TRUE(same(p, screen()));
            }
    });
}

}  // namespace
