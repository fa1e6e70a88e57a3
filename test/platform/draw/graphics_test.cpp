// The drawing operations: rectangles, ellipses, lines and flood fill, looked at
// pixel by pixel, with clipping, a moved origin and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams::reset();
        ASSERT_NE(select_mode(mode_640x480x256), 0);
        clear(0);
    }
    void TearDown() override { seams::reset(); }

    static void clear(int colour) {
        set_view(0, 0, 639, 479);
        set_colour(static_cast<int16_t>(colour));
        rectangle(draw_filled, 0, 0, 639, 479);
    }
};

// A piece of the screen as text: '.' for colour 0, the colour's digit or
// letter otherwise (1-9, then a, b, ...).
std::string frame(int x, int y, int w, int h) {
    std::string s;
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            const int p = seams::pixel(col, row);
            s += p == 0 ? '.' : p < 10 ? static_cast<char>('0' + p) : static_cast<char>('a' + p - 10);
        }
        s += '\n';
    }
    return s;
}

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the screen, or of a part of it, that is not colour 0.
Pixels lit(int left = 0, int top = 0, int right = 1 << 20, int bottom = 1 << 20) {
    Pixels out;
    const uint8_t* fb = seams::framebuffer();
    const int w = seams::screen_width(), h = seams::screen_height(), pitch = seams::screen_pitch();
    for (int y = std::max(top, 0); y < std::min(bottom + 1, h); ++y)
        for (int x = std::max(left, 0); x < std::min(right + 1, w); ++x)
            if (fb[y * pitch + x] != 0) out.insert({x, y});
    return out;
}

// --- rectangle -----------------------------------------------------------

TEST_F(GraphicsTest, RectangleIncludesBothCornersGivenInAnyOrder) {
    const char* filled =
        "........\n"
        ".55555..\n"
        ".55555..\n"
        ".55555..\n"
        "........\n";
    const char* outline =
        "........\n"
        ".55555..\n"
        ".5...5..\n"
        ".55555..\n"
        "........\n";
    const int16_t corners[4][4] = {{11, 21, 15, 23}, {15, 23, 11, 21}, {11, 23, 15, 21}, {15, 21, 11, 23}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " " << c[2] << "," << c[3]);
        clear(0);
        set_colour(5);
        EXPECT_EQ(rectangle(draw_filled, c[0], c[1], c[2], c[3]), 1);
        EXPECT_EQ(frame(10, 20, 8, 5), filled);
        clear(0);
        set_colour(5);
        EXPECT_EQ(rectangle(draw_outline, c[0], c[1], c[2], c[3]), 1);
        EXPECT_EQ(frame(10, 20, 8, 5), outline);
    }
}

TEST_F(GraphicsTest, RectangleOutlineOfThinShapesHasNoGapsOrExtraRows) {
    set_colour(3);
    rectangle(draw_outline, 1, 1, 4, 2);  // two rows: both are edges
    rectangle(draw_outline, 7, 0, 7, 3);  // one column
    rectangle(draw_outline, 9, 1, 9, 1);  // one pixel
    EXPECT_EQ(frame(0, 0, 11, 4),
              ".......3...\n"
              ".3333..3.3.\n"
              ".3333..3...\n"
              ".......3...\n");
}

// Every span length through each store size class, at each alignment: rows
// from rectangles and horizontal lines, columns from vertical lines.
TEST_F(GraphicsTest, SpansCoverExactlyTheirPixels) {
    for (int w = 1; w <= 200; ++w) {
        for (int x = 3; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << "width " << w << " from " << x);
            set_colour(0);
            rectangle(draw_filled, 0, 10, 639, 12);
            set_colour(5);
            rectangle(draw_filled, static_cast<int16_t>(x), 10, static_cast<int16_t>(x + w - 1), 10);
            move_pen(static_cast<int16_t>(x + w - 1), 12);
            lineto(static_cast<int16_t>(x), 12);
            for (int col = 0; col < 220; ++col) {
                const int want = col >= x && col < x + w ? 5 : 0;
                ASSERT_EQ(seams::pixel(col, 10), want) << col;
                ASSERT_EQ(seams::pixel(col, 11), 0) << col;
                ASSERT_EQ(seams::pixel(col, 12), want) << col;
            }
        }
    }
    for (int h = 1; h <= 20; ++h) {
        SCOPED_TRACE(testing::Message() << "height " << h);
        clear(0);
        set_colour(6);
        move_pen(7, 3);
        lineto(7, static_cast<int16_t>(3 + h - 1));
        for (int row = 0; row < 30; ++row) ASSERT_EQ(seams::pixel(7, row), row >= 3 && row < 3 + h ? 6 : 0) << row;
        EXPECT_EQ(lit().size(), static_cast<size_t>(h));
    }
}

// The wide row loops: every length 1..300 from every offset in a 64-byte
// line, as rectangle rows and as a horizontal line, in each vector build this CPU runs, on screens whose rows keep one
// alignment (640) or alternate between two (800).
TEST_F(GraphicsTest, FilledRowsAreExactInEveryVectorBuild) {
    for (seams::Vectors v : {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512}) {
        for (int16_t mode : {mode_640x480x256, mode_800x600x256}) {
            seams::reset();
            ASSERT_NE(select_mode(mode), 0);
            if (!seams::use_vectors(v)) continue;
            const uint8_t* fb = seams::framebuffer();
            const int sw = seams::screen_width(), pitch = seams::screen_pitch();
            const int shift = static_cast<int>(reinterpret_cast<uintptr_t>(fb + 10 * pitch) & 63);
            for (int w = 1; w <= 300; ++w) {
                for (int a = 0; a < 64; ++a) {
                    const int x = 64 + (a - shift + 64) % 64;  // row 10 starts `a` bytes into a line
                    SCOPED_TRACE(testing::Message() << "build " << static_cast<int>(v) << " mode " << mode << " width "
                                                    << w << " at " << a);
                    set_colour(0);
                    rectangle(draw_filled, 0, 9, static_cast<int16_t>(sw - 1), 14);
                    set_colour(5);
                    rectangle(draw_filled, static_cast<int16_t>(x), 10, static_cast<int16_t>(x + w - 1), 12);
                    move_pen(static_cast<int16_t>(x + w - 1), 13);
                    lineto(static_cast<int16_t>(x), 13);
                    for (int y = 9; y <= 14; ++y)
                        for (int col = x - 64; col < x + w + 64; ++col) {
                            const int want = y >= 10 && y <= 13 && col >= x && col < x + w ? 5 : 0;
                            if (fb[y * pitch + col] != want) FAIL() << "pixel " << col << "," << y;
                        }
                }
            }
        }
    }
}

TEST_F(GraphicsTest, UnknownControlAndTextModeDrawNothing) {
    set_colour(7);
    for (int16_t control : {int16_t{0}, int16_t{1}, int16_t{4}, int16_t{-3}}) {
        EXPECT_EQ(rectangle(control, 0, 0, 10, 10), 0) << control;
        EXPECT_EQ(ellipse(control, 0, 0, 10, 10), 0) << control;
    }
    EXPECT_TRUE(lit().empty());

    ASSERT_NE(select_mode(mode_text_startup), 0);
    EXPECT_EQ(rectangle(draw_filled, 0, 0, 10, 10), 0);
    EXPECT_EQ(ellipse(draw_filled, 0, 0, 10, 10), 0);
    EXPECT_EQ(fill_from(1, 1, -1), 0);
    move_pen(0, 0);
    lineto(100, 50);
    EXPECT_EQ(gfx::state.pen_x, 100);
    EXPECT_EQ(seams::framebuffer(), nullptr);
}

TEST_F(GraphicsTest, CallsAreCountedOncePerOperation) {
    rectangle(draw_filled, 0, 0, 5, 5);
    rectangle(draw_outline, -900, -900, -800, -800);  // clipped away: still a call
    ellipse(draw_filled, 0, 0, 5, 5);
    lineto(5, 5);
    lineto(9, 2);
    lineto(9, 2);
    fill_from(1, 1, -1);
    EXPECT_EQ(seams::calls().rectangle, 2 + 1);  // the fixture's clear
    EXPECT_EQ(seams::calls().ellipse, 1);
    EXPECT_EQ(seams::calls().lineto, 3);
    EXPECT_EQ(seams::calls().fill_from, 1);
}

// --- clipping, shared by every operation ------------------------------------

struct ClipCase {
    const char* name;
    bool draws;  // something lands inside every view
    // Given the clip rectangle relative to the origin: left, top, right, bottom.
    std::function<void(int16_t, int16_t, int16_t, int16_t)> draw;
};

// Shapes across the edges of the view, and bad input: huge and reversed
// coordinates.
const std::vector<ClipCase>& clip_cases() {
    using I = int16_t;
    static const std::vector<ClipCase> cases = {
        {"filled rectangle, huge", true, [](I, I, I, I) { rectangle(draw_filled, -32768, -32768, 32767, 32767); }},
        {"outline rectangle, top left", true,
         [](I l, I t, I, I) { rectangle(draw_outline, I(l + 5), I(t + 4), I(l - 4), I(t - 3)); }},
        {"outline rectangle, bottom right", true,
         [](I, I, I r, I b) { rectangle(draw_outline, I(r - 2), I(b - 3), I(r + 40), I(b + 9)); }},
        {"outline rectangle, around", false,
         [](I l, I t, I r, I b) { rectangle(draw_outline, I(l - 1), I(t - 1), I(r + 1), I(b + 1)); }},
        {"filled ellipse", true,
         [](I l, I t, I r, I b) { ellipse(draw_filled, I(l - 40), I(t - 30), I(r + 25), I(b + 50)); }},
        {"outline ellipse, wider and taller", true,
         [](I l, I t, I r, I b) { ellipse(draw_outline, I(l - 10), I(t - 8), I(r + 3), I(b - 2)); }},
        {"outline ellipse, huge", false, [](I, I, I, I) { ellipse(draw_outline, 32767, 32767, -32768, -32768); }},
        {"filled ellipse, huge", true, [](I, I, I, I) { ellipse(draw_filled, 32767, 32767, -32768, -32768); }},
        {"lines", true,
         [](I l, I t, I r, I b) {
             move_pen(-32768, -32768);
             lineto(32767, 32767);
             lineto(-32768, 32767);
             lineto(I(l + 2), -20000);
             lineto(I(l + 2), 20000);
             lineto(-300, I(t + 1));
             lineto(300, I(b - 1));
             move_pen(I(l - 7), I(t + 3));
             lineto(I(r + 5), I(b - 1));
         }},
        {"flood fill", true, [](I l, I t, I, I) { fill_from(I(l + 1), I(t + 1), -1); }},
        {"boundary fill", true, [](I l, I t, I, I) { fill_from(I(l + 1), I(t + 1), 9); }},
    };
    return cases;
}

TEST_F(GraphicsTest, EveryOperationStaysInsideTheClipRectangleWithAMovedOrigin) {
    // A view touching no screen edge; then views cut by each edge of the screen.
    const int16_t views[][4] = {{100, 50, 120, 65}, {-10, -10, 12, 9}, {630, 470, 700, 500}, {600, -5, 700, 3}};
    for (const auto& v : views) {
        for (const ClipCase& c : clip_cases()) {
            SCOPED_TRACE(testing::Message() << c.name << " in view " << v[0] << "," << v[1]);
            clear(0);
            set_view(v[0], v[1], v[2], v[3]);
            set_colour(6);
            const int left = std::max<int>(v[0], 0), top = std::max<int>(v[1], 0);
            const int right = std::min<int>(v[2], 639), bottom = std::min<int>(v[3], 479);
            c.draw(static_cast<int16_t>(left - v[0]), static_cast<int16_t>(top - v[1]),
                   static_cast<int16_t>(right - v[0]), static_cast<int16_t>(bottom - v[1]));
            const Pixels drawn = lit();
            if (c.draws) {
                EXPECT_FALSE(drawn.empty());
            }
            for (const auto& [x, y] : drawn) {
                ASSERT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << x << "," << y;
            }
        }
    }
}

TEST_F(GraphicsTest, ClippedShapesKeepThePixelsTheyHaveUnclipped) {
    // The same shape drawn whole, then through a view that cuts it on every
    // side: what remains must be exactly the whole shape's pixels in the view.
    const std::function<void()> shapes[] = {
        [] { ellipse(draw_filled, 0, 0, 40, 30); },
        [] { ellipse(draw_outline, 0, 0, 40, 30); },
        [] { rectangle(draw_outline, 2, 3, 37, 28); },
        [] {
            move_pen(0, 2);
            lineto(40, 29);
            lineto(3, 30);
            lineto(38, 0);
            lineto(1, 27);
        },
    };
    for (size_t i = 0; i < std::size(shapes); ++i) {
        SCOPED_TRACE(i);
        clear(0);
        set_view(200, 100, 639, 479);
        set_colour(4);
        shapes[i]();
        Pixels expected;
        for (const auto& [x, y] : lit())
            if (x >= 207 && x <= 231 && y >= 105 && y <= 121) expected.insert({x, y});

        clear(0);
        set_view(207, 105, 231, 121);
        gfx::state.origin_x = 200;  // the same origin, a smaller clip
        gfx::state.origin_y = 100;
        set_colour(4);
        shapes[i]();
        EXPECT_EQ(lit(), expected);
    }
}

// --- ellipse -------------------------------------------------------------

TEST_F(GraphicsTest, SmallEllipsesAsPictures) {
    set_colour(2);
    ellipse(draw_filled, 1, 1, 9, 5);     // 9 x 5
    ellipse(draw_outline, 11, 0, 17, 6);  // 7 x 7
    ellipse(draw_filled, 20, 5, 19, 0);   // 2 x 6, corners reversed
    EXPECT_EQ(frame(0, 0, 22, 7),
              ".............222...22.\n"
              "...22222....2...2..22.\n"
              ".222222222.2.....2.22.\n"
              ".222222222.2.....2.22.\n"
              ".222222222.2.....2.22.\n"
              "...22222....2...2..22.\n"
              ".............222......\n");
}

// Properties every ellipse must have, over many box sizes, filled and outline.
TEST_F(GraphicsTest, EllipsesAreSymmetricTouchTheirBoxAndStayInside) {
    for (int w = 1; w <= 40; ++w) {
        for (int h = 1; h <= 40; ++h) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            const int x1 = 50, y1 = 60, x2 = x1 + w - 1, y2 = y1 + h - 1;
            set_colour(0);
            rectangle(draw_filled, 0, 0, 99, 99);
            set_colour(1);
            ellipse(draw_filled, static_cast<int16_t>(x2), static_cast<int16_t>(y2), static_cast<int16_t>(x1),
                    static_cast<int16_t>(y1));
            const Pixels filled = lit(x1 - 2, y1 - 2, x2 + 2, y2 + 2);
            bool top = false, bottom = false, left = false, right = false;
            for (const auto& [x, y] : filled) {
                ASSERT_TRUE(x >= x1 && x <= x2 && y >= y1 && y <= y2) << x << "," << y;
                ASSERT_TRUE(filled.count({x1 + x2 - x, y}) && filled.count({x, y1 + y2 - y})) << x << "," << y;
                top |= y == y1, bottom |= y == y2, left |= x == x1, right |= x == x2;
            }
            ASSERT_TRUE(top && bottom && left && right);
            // One span per row, and rows widen toward the middle.
            int previous = 0;
            for (int y = y1; y <= y1 + (h - 1) / 2; ++y) {
                int n = 0, first = -1, last = -1;
                for (int x = x1; x <= x2; ++x)
                    if (filled.count({x, y})) n += 1, last = x, first = first < 0 ? x : first;
                ASSERT_EQ(n, last - first + 1) << "row " << y;
                ASSERT_GE(n, previous) << "row " << y;
                previous = n;
            }

            set_colour(0);
            rectangle(draw_filled, 0, 0, 99, 99);
            set_colour(1);
            ellipse(draw_outline, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                    static_cast<int16_t>(y2));
            const Pixels outline = lit(x1 - 2, y1 - 2, x2 + 2, y2 + 2);
            // The outline is the filled shape's border, 8-connected.
            for (const auto& [x, y] : filled) {
                const bool border = !filled.count({x - 1, y}) || !filled.count({x + 1, y}) ||
                                    !filled.count({x, y - 1}) || !filled.count({x, y + 1});
                if (border) {
                    ASSERT_TRUE(outline.count({x, y})) << "border pixel " << x << "," << y;
                }
            }
            for (const auto& p : outline) ASSERT_TRUE(filled.count(p)) << p.first << "," << p.second;
            Pixels reached{*outline.begin()}, todo{*outline.begin()};
            while (!todo.empty()) {
                const auto [x, y] = *todo.begin();
                todo.erase(todo.begin());
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (outline.count({x + dx, y + dy}) && reached.insert({x + dx, y + dy}).second)
                            todo.insert({x + dx, y + dy});
            }
            ASSERT_EQ(reached.size(), outline.size());
        }
    }
}

TEST_F(GraphicsTest, FourteenPixelCircleOfTheEllipseTest) {
    set_view(10, 10, 639, 479);
    set_colour(12);
    ellipse(draw_filled, 0, 0, 13, 13);
    EXPECT_EQ(frame(9, 9, 16, 16),
              "................\n"
              ".....cccccc.....\n"
              "....cccccccc....\n"
              "...cccccccccc...\n"
              "..cccccccccccc..\n"
              ".cccccccccccccc.\n"
              ".cccccccccccccc.\n"
              ".cccccccccccccc.\n"
              ".cccccccccccccc.\n"
              ".cccccccccccccc.\n"
              ".cccccccccccccc.\n"
              "..cccccccccccc..\n"
              "...cccccccccc...\n"
              "....cccccccc....\n"
              ".....cccccc.....\n"
              "................\n");
}

// --- lines ----------------------------------------------------------------

TEST_F(GraphicsTest, LineAsAPicture) {
    set_colour(9);
    move_pen(1, 1);
    lineto(8, 4);
    EXPECT_EQ(frame(0, 0, 10, 6),
              "..........\n"
              ".99.......\n"
              "...99.....\n"
              ".....99...\n"
              ".......99.\n"
              "..........\n");
}

TEST_F(GraphicsTest, LinesInEveryOctantAreExactAndSymmetric) {
    const int cx = 300, cy = 200;
    const int ends[][2] = {{17, 5},  {5, 17},   {-5, 17}, {-17, 5}, {-17, -5}, {-5, -17}, {5, -17},  {17, -5},
                           {12, 12}, {-12, 12}, {9, 0},   {0, -9},  {0, 0},    {1, 1},    {23, -22}, {-1, 30}};
    for (const auto& e : ends) {
        SCOPED_TRACE(testing::Message() << e[0] << "," << e[1]);
        const int ex = cx + e[0], ey = cy + e[1];
        clear(0);
        set_colour(10);
        move_pen(cx, cy);
        lineto(static_cast<int16_t>(ex), static_cast<int16_t>(ey));
        EXPECT_EQ(gfx::state.pen_x, ex);
        EXPECT_EQ(gfx::state.pen_y, ey);
        const Pixels forward = lit();
        EXPECT_TRUE(forward.count({cx, cy}) && forward.count({ex, ey}));

        // One pixel per step of the longer axis, each within half a pixel of
        // the true line.
        const int adx = std::abs(e[0]), ady = std::abs(e[1]);
        const bool x_major = adx >= ady;
        ASSERT_EQ(forward.size(), static_cast<size_t>(std::max(adx, ady) + 1));
        std::set<int> majors;
        for (const auto& [x, y] : forward) {
            majors.insert(x_major ? x : y);
            if (adx == 0 && ady == 0) continue;
            const double t = x_major ? static_cast<double>(x - cx) / e[0] : static_cast<double>(y - cy) / e[1];
            const double minor = x_major ? cy + t * e[1] - y : cx + t * e[0] - x;
            EXPECT_LE(std::abs(minor), 0.5) << x << "," << y;
        }
        EXPECT_EQ(majors.size(), forward.size());

        clear(0);
        set_colour(10);
        move_pen(static_cast<int16_t>(ex), static_cast<int16_t>(ey));
        lineto(cx, cy);
        EXPECT_EQ(lit(), forward) << "the reverse line sets other pixels";
    }
}

TEST_F(GraphicsTest, LinesFromFarOffScreenKeepTheirSlope) {
    // Through the screen from end points far outside it: each column gets the
    // one pixel nearest the true line.
    const int16_t x0 = -30000, y0 = -19000, x1 = 31000, y1 = 20003;
    set_colour(11);
    move_pen(x0, y0);
    lineto(x1, y1);
    const Pixels drawn = lit();
    ASSERT_FALSE(drawn.empty());
    std::set<int> columns;
    for (const auto& [x, y] : drawn) {
        columns.insert(x);
        const double ideal = y0 + static_cast<double>(x - x0) * (y1 - y0) / (x1 - x0);
        EXPECT_LE(std::abs(ideal - y), 0.5) << x << "," << y;
    }
    EXPECT_EQ(columns.size(), drawn.size());
    EXPECT_EQ(gfx::state.pen_x, x1);
}

TEST_F(GraphicsTest, HorizontalAndVerticalLinesIncludeBothEnds) {
    set_colour(13);
    move_pen(2, 1);
    lineto(6, 1);
    lineto(6, 4);
    lineto(1, 4);
    lineto(1, 2);
    EXPECT_EQ(frame(0, 0, 8, 6),
              "........\n"
              "..ddddd.\n"
              ".d....d.\n"
              ".d....d.\n"
              ".dddddd.\n"
              "........\n");
}

// --- flood fill -------------------------------------------------------------

// Draws a picture: '.' colour 0, digits their colour, at (x, y).
void paint(int x, int y, const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            set_colour(rows[r][c] == '.' ? 0 : rows[r][c] - '0');
            setpixel(static_cast<int16_t>(x + static_cast<int>(c)), static_cast<int16_t>(y + static_cast<int>(r)));
        }
}

TEST_F(GraphicsTest, FloodFillStopsAtFourConnectedBordersAndSkipsDiagonals) {
    paint(0, 0,
          {"..........", ".1111111..", ".1.....1..", ".1.111.1..", ".1.1.1.1..", ".1.111.1..", ".1......1.",
           ".11111111.", ".........."});
    set_colour(3);
    EXPECT_EQ(fill_from(2, 2, -1), 1);
    EXPECT_EQ(frame(0, 0, 10, 9),
              "..........\n"
              ".1111111..\n"
              ".1333331..\n"
              ".1311131..\n"
              ".131.131..\n"  // the island's hole is not reached
              ".1311131..\n"
              ".13333331.\n"
              ".11111111.\n"
              "..........\n");
    // The outside touches the inside only diagonally (at 7,6 / 8,5): untouched.
}

TEST_F(GraphicsTest, FloodFillDoesNothingWhenTheStartHasTheColourOrLiesOutside) {
    paint(0, 0, {"...", ".2.", "..."});
    set_colour(2);
    EXPECT_EQ(fill_from(1, 1, -1), 0);
    set_colour(5);
    set_view(0, 0, 2, 2);
    EXPECT_EQ(fill_from(3, 1, -1), 0);
    EXPECT_EQ(fill_from(-1, 1, -1), 0);
    EXPECT_EQ(fill_from(1, 32767, -1), 0);
    EXPECT_EQ(frame(0, 0, 4, 4), "....\n.2..\n....\n....\n");
}

TEST_F(GraphicsTest, FloodFillStaysInTheClipRectangle) {
    set_view(5, 4, 12, 9);
    set_colour(7);
    EXPECT_EQ(fill_from(0, 0, -1), 1);  // a black screen: only the view turns 7
    Pixels expected;
    for (int y = 4; y <= 9; ++y)
        for (int x = 5; x <= 12; ++x) expected.insert({x, y});
    EXPECT_EQ(lit(), expected);
}

TEST_F(GraphicsTest, BoundaryFillCrossesOtherColoursIncludingTheCurrentOne) {
    paint(0, 0, {"44444444", "4..5...4", "4.555.64", "4..5.6.4", "444444.4", "......4."});
    set_colour(6);
    EXPECT_EQ(fill_from(1, 1, 4), 1);
    EXPECT_EQ(frame(0, 0, 8, 6),
              "44444444\n"
              "46666664\n"
              "46666664\n"
              "46666664\n"
              "44444464\n"
              "......4.\n");
    EXPECT_EQ(fill_from(0, 0, 4), 0);  // the start is the border colour
}

// The scanline fill against a plain breadth-first search, on noise that makes
// many runs turn back (the region winds up and down through every row).
TEST_F(GraphicsTest, FloodFillMatchesABreadthFirstSearchOnNoise) {
    const int w = 61, h = 47, ox = 3, oy = 5;
    uint32_t seed = 12345;
    for (int density : {35, 45, 55}) {
        for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE(testing::Message() << density << " " << trial);
            clear(0);
            std::vector<uint8_t> grid(static_cast<size_t>(w * h));
            for (int i = 0; i < w * h; ++i) {
                seed = seed * 1103515245u + 12345u;
                grid[static_cast<size_t>(i)] = static_cast<int>((seed >> 16) % 100) < density ? 1 : 0;
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    set_colour(grid[static_cast<size_t>(y * w + x)]);
                    setpixel(static_cast<int16_t>(ox + x), static_cast<int16_t>(oy + y));
                }
            const int sx = (trial * 17) % w, sy = (trial * 11) % h;
            const uint8_t old = grid[static_cast<size_t>(sy * w + sx)];
            // Reference: BFS in the view only.
            std::vector<int> todo{sy * w + sx};
            std::vector<uint8_t> expected = grid;
            expected[static_cast<size_t>(sy * w + sx)] = 9;
            while (!todo.empty()) {
                const int i = todo.back();
                todo.pop_back();
                const int x = i % w, y = i / w;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
                    const int j = ny[k] * w + nx[k];
                    if (expected[static_cast<size_t>(j)] == old)
                        expected[static_cast<size_t>(j)] = 9, todo.push_back(j);
                }
            }
            set_view(ox, oy, ox + w - 1, oy + h - 1);
            set_colour(9);
            fill_from(static_cast<int16_t>(sx), static_cast<int16_t>(sy), -1);
            set_view(0, 0, 639, 479);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(seams::pixel(ox + x, oy + y), expected[static_cast<size_t>(y * w + x)]) << x << "," << y;
            EXPECT_EQ(seams::pixel(ox - 1, oy), 0);
            EXPECT_EQ(seams::pixel(ox + w, oy + h - 1), 0);
        }
    }
}

// Runs of every length up to 130 (the wide scans' 64- and 32-byte steps, the
// last block that overlaps the one before, the bytes after it) ending at a
// pixel of another colour or at the clip edge, in each vector build, in the
// seed's row and in a row reached from it. The bytes after a run keep their
// colours.
TEST_F(GraphicsTest, FloodFillRunsEndExactlyInEveryVectorBuild) {
    const int y = 20;
    for (seams::Vectors v : {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512}) {
        seams::reset();
        ASSERT_NE(select_mode(mode_640x480x256), 0);
        if (!seams::use_vectors(v)) continue;
        for (int n = 1; n <= 130; ++n)
            for (int x = 100; x < 104; ++x)
                for (const bool at_edge : {false, true})
                    for (const int seed : {x, x + n - 1}) {
                        SCOPED_TRACE(testing::Message()
                                     << "build " << static_cast<int>(v) << " run " << n << " at " << x
                                     << (at_edge ? " to the edge" : " to a border") << " from " << seed);
                        // Rows y and y + 1: border colour 1 left of the run, the
                        // run in 0, then colours 2..7 (or 0 past the view's edge).
                        auto want = [&](int col, int row, bool filled) {
                            if (row < y || row > y + 1 || col < x - 40) return 0;
                            if (col < x) return 1;
                            if (col < x + n) return filled ? 9 : 0;
                            return at_edge ? 0 : 2 + (col - x - n) % 6;
                        };
                        for (int row = y - 1; row <= y + 2; ++row)
                            for (int col = x - 41; col < x + n + 70; ++col) {
                                set_colour(static_cast<int16_t>(want(col, row, false)));
                                setpixel(static_cast<int16_t>(col), static_cast<int16_t>(row));
                            }
                        const int right = at_edge ? x + n - 1 : x + n + 69;
                        set_view(static_cast<int16_t>(x - 40), y, static_cast<int16_t>(right), y + 1);
                        set_colour(9);
                        ASSERT_EQ(fill_from(static_cast<int16_t>(seed - (x - 40)), 0, -1), 1);
                        set_view(0, 0, 639, 479);
                        for (int row = y - 1; row <= y + 2; ++row)
                            for (int col = x - 41; col < x + n + 70; ++col)
                                ASSERT_EQ(seams::pixel(col, row), want(col, row, true)) << col << "," << row;
                    }
    }
}

// A run below one of the same ends is filled at once when all of it has the
// start's colour; one pixel of another colour anywhere in it (each position of
// runs up to 130 long), or a run that reaches past either end, takes the
// scan instead: the fill keeps exactly the 4-connected region, in each build.
TEST_F(GraphicsTest, FloodFillRowsUnderARunOfTheSameEndsInEveryVectorBuild) {
    const int x = 101, y = 30;
    for (seams::Vectors v : {seams::Vectors::baseline, seams::Vectors::avx2, seams::Vectors::avx512}) {
        seams::reset();
        ASSERT_NE(select_mode(mode_640x480x256), 0);
        if (!seams::use_vectors(v)) continue;
        for (int n = 1; n <= 130; ++n)
            for (int odd = -2; odd < n + 1; ++odd) {
                SCOPED_TRACE(testing::Message() << "build " << static_cast<int>(v) << " run " << n << " odd " << odd);
                // Rows y..y+2 in 0 between borders of 1 at x - 1 and x + n; in
                // row y + 1 the pixel x + odd is 3 (odd -2: none; -1 and n:
                // that border opens, so the row's run reaches past the ends).
                auto before = [&](int col, int row) {
                    if (row < y || row > y + 2) return 1;
                    if (row == y + 1 && col == x + odd && odd >= 0) return 3;
                    if (row == y + 1 && col == x + odd && (odd == -1 || odd == n)) return 0;
                    return col < x || col >= x + n ? (col == x - 1 || col == x + n ? 1 : 2) : 0;
                };
                for (int row = y - 1; row <= y + 3; ++row)
                    for (int col = x - 3; col < x + n + 3; ++col) {
                        set_colour(static_cast<int16_t>(before(col, row)));
                        setpixel(static_cast<int16_t>(col), static_cast<int16_t>(row));
                    }
                // The region, by a search over the picture (it is closed by 1s above and below).
                std::set<std::pair<int, int>> region{{x, y}};
                for (std::vector<std::pair<int, int>> todo{{x, y}}; !todo.empty();) {
                    const auto [cx, cy] = todo.back();
                    todo.pop_back();
                    for (const auto& [nx, ny] : {std::pair{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}})
                        if (before(nx, ny) == 0 && region.insert({nx, ny}).second) todo.push_back({nx, ny});
                }
                set_colour(9);
                ASSERT_EQ(fill_from(static_cast<int16_t>(x), y, -1), 1);
                for (int row = y - 1; row <= y + 3; ++row)
                    for (int col = x - 3; col < x + n + 3; ++col)
                        ASSERT_EQ(seams::pixel(col, row), region.count({col, row}) ? 9 : before(col, row))
                            << col << "," << row;
            }
    }
}

// --- setpixel -------------------------------------------------------------

// Every pixel of a band around the view, given relative to its origin: exactly
// those inside the clip rectangle are set, for views inside the screen and cut
// by each of its edges.
TEST_F(GraphicsTest, SetpixelStoresExactlyInsideTheClipAtEveryEdge) {
    const int16_t views[][4] = {{100, 50, 120, 65}, {-10, -7, 12, 9},   {630, 470, 700, 500},
                                {600, -5, 700, 3},  {-20, 400, 5, 490}, {300, 200, 300, 200}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "view " << v[0] << "," << v[1] << " " << v[2] << "," << v[3]);
        clear(0);
        set_view(v[0], v[1], v[2], v[3]);
        set_colour(7);
        for (int y = -4; y <= v[3] - v[1] + 4; ++y)
            for (int x = -4; x <= v[2] - v[0] + 4; ++x) setpixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
        Pixels expected;
        for (int y = std::max<int>(v[1], 0); y <= std::min<int>(v[3], 479); ++y)
            for (int x = std::max<int>(v[0], 0); x <= std::min<int>(v[2], 639); ++x) expected.insert({x, y});
        EXPECT_EQ(lit(), expected);
    }
    // Far outside in every direction, through the 16-bit coordinates' ends.
    clear(0);
    set_view(10, 10, 20, 20);
    set_colour(7);
    for (const int16_t far : {int16_t{-32768}, int16_t{-11}, int16_t{11}, int16_t{32767}}) {
        setpixel(far, 5);
        setpixel(5, far);
        setpixel(far, far);
    }
    EXPECT_TRUE(lit().empty());
}

TEST_F(GraphicsTest, SetpixelStoresTheColourMaskedToTheMode) {
    struct Case {
        int16_t mode, colour;
        int want;
    };
    const Case cases[] = {{mode_640x480x16, 16, 0},    {mode_640x480x16, 255, 15},     {mode_640x480x16, -1, 15},
                          {mode_640x480x16, 0x1A, 10}, {mode_640x480x256, 255, 255},   {mode_640x480x256, 256, 0},
                          {mode_640x480x256, -1, 255}, {mode_640x480x256, 0x1A5, 0xA5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " colour " << c.colour);
        ASSERT_NE(select_mode(c.mode), 0);
        set_view(3, 4, 50, 50);
        set_colour(c.colour);
        setpixel(2, 1);
        EXPECT_EQ(seams::pixel(5, 5), c.want);
        EXPECT_EQ(lit().size(), c.want != 0 ? 1u : 0u);
    }
}

// --- colour ---------------------------------------------------------------

TEST_F(GraphicsTest, SetColourMasksToTheModesColours) {
    EXPECT_EQ(set_colour(255), 0);  // the fixture's clear left 0
    EXPECT_EQ(get_colour(), 255);
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    EXPECT_EQ(set_colour(255), 15);
    EXPECT_EQ(get_colour(), 15);
    set_colour(0x1A);
    EXPECT_EQ(get_colour(), 10);
    rectangle(draw_filled, 0, 0, 0, 0);
    EXPECT_EQ(seams::pixel(0, 0), 10);
}

}  // namespace
