// draw_text: the text cell geometry, clipping, and the glyphs of the stroke font.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"
#include "seams.h"

namespace {

// What has been drawn on the screen: the pixels that are not black.
struct Ink {
    long count = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool one_colour = true;  // every inked pixel has the colour asked for
};

Ink ink(uint8_t colour = 15) {
    static const std::vector<uint8_t> blank_row(4096, 0);
    Ink k;
    const int w = seams::screen_width();
    for (int y = 0; y < seams::screen_height(); ++y) {
        const uint8_t* row = seams::framebuffer() + static_cast<size_t>(y) * static_cast<size_t>(seams::screen_pitch());
        if (std::memcmp(row, blank_row.data(), static_cast<size_t>(w)) == 0) continue;  // most rows are blank
        for (int x = 0; x < w; ++x) {
            const uint8_t p = row[x];
            if (p == 0) continue;
            ++k.count;
            k.one_colour = k.one_colour && p == colour;
            k.left = std::min(k.left, x), k.right = std::max(k.right, x);
            k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
        }
    }
    return k;
}

std::vector<uint8_t> screen() { return seams::screen_pixels(); }

// A black 640 x 480 screen, the whole screen as viewport, cells height x width.
void fresh_screen(int16_t height, int16_t width) {
    ASSERT_NE(select_mode(mode_640x480x16), 0);
    set_text_size(height, width);
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams::reset();
        fresh_screen(24, 15);
    }
};

std::string printable() {
    std::string s;
    for (char c = ' '; c <= '~'; ++c) s += c;
    return s;
}

struct Size {
    int16_t height, width;
};

TEST_F(TextTest, EveryGlyphStaysInsideItsCellInTheCurrentColour) {
    // The title and default sizes, degenerate cells, thin and wide cells, and
    // the largest cell of the growing-text pattern.
    const Size sizes[] = {{24, 15}, {18, 11}, {1, 1}, {3, 2}, {7, 5}, {5, 7}, {40, 1}, {1, 40}, {90, 60}, {159, 238}};
    const int x = 37, y = 41;
    for (const Size& size : sizes) {
        set_text_size(size.height, size.width);
        for (char c : printable()) {
            SCOPED_TRACE(testing::Message() << "'" << c << "' at " << size.height << " x " << size.width);
            const char text[2] = {c, '\0'};
            set_colour(9);
            draw_text(x, y, text);
            const Ink k = ink(9);
            if (c == ' ') {
                EXPECT_EQ(k.count, 0);
                continue;
            }
            ASSERT_GT(k.count, 0);
            EXPECT_TRUE(k.one_colour);
            EXPECT_GE(k.left, x);
            EXPECT_LE(k.right, x + size.width - 1);
            EXPECT_GE(k.top, y);
            EXPECT_LE(k.bottom, y + size.height - 1);
            set_colour(0);  // the same strokes in black rub the glyph out
            draw_text(x, y, text);
            ASSERT_EQ(ink().count, 0);
        }
    }
}

TEST_F(TextTest, GlyphsAreTellApartAtTheScreenSizes) {
    for (const Size size : {Size{24, 15}, Size{18, 11}}) {
        std::map<std::string, char> seen;  // the screen's bytes as key
        for (char c : printable()) {
            if (c == ' ') continue;
            fresh_screen(size.height, size.width);
            draw_text(0, 0, std::string(1, c).c_str());
            const std::vector<uint8_t> drawn = screen();
            const auto [it, added] = seen.emplace(std::string(drawn.begin(), drawn.end()), c);
            EXPECT_TRUE(added) << "'" << c << "' looks like '" << it->second << "' at " << size.height << " x "
                               << size.width;
        }
    }
}

TEST_F(TextTest, GlyphSpansItsCellInProportion) {
    // Each edge of a glyph sits at the same fraction of the cell at every size,
    // give or take the rounding to whole pixels.
    auto box = [](Size size) {
        fresh_screen(size.height, size.width);
        draw_text(0, 0, "H");
        return ink();
    };
    const Size big{450, 600};
    const Ink ref = box(big);
    for (const Size size : {Size{24, 15}, Size{18, 11}, Size{90, 60}, Size{300, 40}, Size{30, 400}}) {
        SCOPED_TRACE(testing::Message() << size.height << " x " << size.width);
        const Ink k = box(size);
        const double w = size.width, h = size.height;
        EXPECT_NEAR(k.left / w, ref.left / 600.0, 1 / w);
        EXPECT_NEAR(k.right / w, ref.right / 600.0, 1 / w);
        EXPECT_NEAR(k.top / h, ref.top / 450.0, 1 / h);
        EXPECT_NEAR(k.bottom / h, ref.bottom / 450.0, 1 / h);
    }
}

TEST_F(TextTest, StringIsItsCharactersInAdjacentCells) {
    // Blanks, control characters and bytes above '~' take a cell each too.
    const std::string text = "Hi, E9!~ g\tq\x7f\xe9x";
    struct Case {
        Size size;
        int16_t x, y;
    };
    for (const Case& c : {Case{{24, 15}, 13, 50}, Case{{17, 9}, -5, 7}, Case{{30, 45}, 3, 440}}) {
        SCOPED_TRACE(testing::Message() << c.size.height << " x " << c.size.width);
        fresh_screen(c.size.height, c.size.width);
        draw_text(c.x, c.y, text.c_str());
        const std::vector<uint8_t> whole = screen();
        ASSERT_GT(ink().count, 0);

        fresh_screen(c.size.height, c.size.width);
        for (size_t i = 0; i < text.size(); ++i)
            draw_text(static_cast<int16_t>(c.x + static_cast<int>(i) * c.size.width), c.y, text.substr(i, 1).c_str());
        EXPECT_EQ(whole, screen());
    }
}

TEST_F(TextTest, CharactersWithoutGlyphDrawNothing) {
    for (const char* text : {" ", "    ", "\t", "\n", "\x1f", "\x7f", "\x80", "\xff"}) {
        draw_text(100, 100, text);
        EXPECT_EQ(ink().count, 0) << "byte " << static_cast<int>(static_cast<unsigned char>(text[0]));
    }
}

TEST_F(TextTest, ClippedToTheViewportAndPlacedFromItsOrigin) {
    struct Case {
        int16_t x1, y1, x2, y2;  // viewport, physical
        int16_t px, py;          // where the text starts, physical
    };
    const Case cases[] = {
        {100, 120, 259, 171, 80, 110},   // over the top-left corner
        {100, 120, 259, 171, 200, 150},  // over the right and bottom edges
        {100, 120, 259, 171, 130, 130},  // inside but for the tail
        {-50, -30, 99, 79, 10, 60},      // a viewport partly off the screen
        {300, 200, 300, 200, 290, 190},  // a viewport of one pixel
    };
    const char* text = "Quartz@9";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.x1 << "," << c.y1 << " text at " << c.px << "," << c.py);
        fresh_screen(25, 40);
        draw_text(c.px, c.py, text);
        const std::vector<uint8_t> unclipped = screen();

        fresh_screen(25, 40);
        set_view(c.x1, c.y1, c.x2, c.y2);
        draw_text(static_cast<int16_t>(c.px - c.x1), static_cast<int16_t>(c.py - c.y1), text);
        const std::vector<uint8_t> clipped = screen();

        long inside = 0, wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool in_view = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                const size_t at = static_cast<size_t>(y * 640 + x);
                const uint8_t expected = in_view ? unclipped[at] : 0;
                inside += in_view && expected != 0;
                wrong += clipped[at] != expected;
            }
        EXPECT_EQ(wrong, 0);
        if (c.x1 != c.x2) {
            EXPECT_GT(inside, 0);
        }
    }
}

TEST_F(TextTest, HugeCellsAndFarPositionsStayOnTheScreen) {
    struct Case {
        int16_t height, width, x, y;
        std::string text;
        bool visible;  // some of it lands on the screen
    };
    const Case cases[] = {
        {24, 15, 620, 100, "WWWW", true},                   // off the right edge: no wrap to the next row
        {24, 15, -30, 470, "MMMM", true},                   // off the bottom-left corner
        {24, 15, -32768, 0, std::string(3000, 'E'), true},  // cells past 32767 from the start
        {24, 15, 32767, 32767, "xyz", false},
        {32767, 1, -32768, -20000, std::string(40000, 'H'), true},  // one stem per column, all rows
        {32767, 1000, 0, -20000, "|", true},                        // one line through all rows
        {32767, 32767, -32768, -32768, "W@W@W@W@", false},
        {32767, 32767, 0, 0, "HE", false},  // the strokes pass outside the screen
        {1, 32767, 32767, 32767, "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " x " << c.width << " at " << c.x << "," << c.y);
        fresh_screen(c.height, c.width);
        draw_text(c.x, c.y, c.text.c_str());
        const Ink k = ink();
        EXPECT_EQ(k.count > 0, c.visible);
        if (k.count == 0) continue;
        const int64_t right = int64_t{c.x} + int64_t{c.width} * static_cast<int64_t>(c.text.size()) - 1;
        EXPECT_GE(k.left, c.x);
        EXPECT_LE(k.right, right);
        EXPECT_GE(k.top, c.y);
        EXPECT_LE(k.bottom, int64_t{c.y} + c.height - 1);
    }
    fresh_screen(32767, 1);
    draw_text(-32768, -20000, std::string(40000, 'H').c_str());
    EXPECT_EQ(ink().count, 640L * 480L);
}

TEST_F(TextTest, NothingToDraw) {
    draw_text(10, 10, nullptr);
    EXPECT_EQ(ink().count, 0);
    for (const Size size : {Size{0, 15}, Size{24, 0}, Size{0, 0}}) {
        set_text_size(size.height, size.width);
        draw_text(10, 10, "HELLO");
        EXPECT_EQ(ink().count, 0) << size.height << " x " << size.width;
    }
    set_text_size(24, 15);
    set_view(700, 500, 800, 600);  // wholly off the screen: an empty clip
    draw_text(-100, -100, "HELLO");
    EXPECT_EQ(ink().count, 0);

    ASSERT_NE(select_mode(mode_text_startup), 0);
    set_text_size(24, 15);
    draw_text(0, 0, "HELLO");  // text mode: no pixels to draw on
    EXPECT_EQ(seams::framebuffer(), nullptr);
}

}  // namespace
