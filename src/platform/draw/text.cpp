// Graphics text in our stroke font.
#include <cstdint>

#include "platform/draw/font.h"
#include "platform/draw/graphics.h"
#include "platform/draw/line.h"

namespace {

// Where each grid column and row lands inside a cell, rounded. The grid takes
// 8 % to 68 % of the cell's last pixel across and 1/12 to 11/12 of it down, so
// a point never leaves the cell however small; the blank on the right leaves
// room for the bold copies, each drawn one pixel further right.
struct CellMap {
    int32_t x[font::grid_columns];
    int32_t y[font::grid_rows];
};

CellMap map_cell(int32_t width, int32_t height) {
    CellMap m{};
    for (int i = 0; i < font::grid_columns; ++i) m.x[i] = ((width - 1) * (5 * i + 4) + 25) / 50;
    for (int i = 0; i < font::grid_rows; ++i) m.y[i] = ((height - 1) * (2 * i + 2) + 12) / 24;
    return m;
}

// Strokes one glyph with its cell's top-left corner at physical (left, top).
void draw_glyph(const char* strokes, const CellMap& m, int32_t left, int32_t top) {
    bool pen_down = false;
    int32_t px = 0, py = 0;
    for (const char* s = strokes; *s != '\0';) {
        if (*s == ' ') {
            pen_down = false;
            ++s;
            continue;
        }
        const int32_t x = left + m.x[font::coordinate(s[0], font::grid_columns)];
        const int32_t y = top + m.y[font::coordinate(s[1], font::grid_rows)];
        s += 2;
        if (pen_down)
            gfx::draw_line(px, py, x, y);
        else if (*s == '\0' || *s == ' ')
            gfx::draw_line(x, y, x, y);  // a lone point
        px = x, py = y, pen_down = true;
    }
}

}  // namespace

void draw_text(int16_t x, int16_t y, const char* text) {
    const gfx::DrawState& s = gfx::state;
    if (text == nullptr || s.clip_width == 0 || s.clip_height == 0) return;
    const int32_t width = s.text_width, height = s.text_height;
    if (width <= 0 || height <= 0) return;

    // Cells are placed in 64 bits: a long string of wide cells runs far past
    // any 32-bit position before the loop sees it is off the clip.
    const int64_t clip_left = s.clip_left, clip_right = clip_left + s.clip_width;  // half-open
    const int64_t clip_top = s.clip_top, clip_bottom = clip_top + s.clip_height;
    const int64_t top = int64_t{y} + s.origin_y;
    if (top >= clip_bottom || top + height <= clip_top) return;

    const CellMap m = map_cell(width, height);
    int64_t left = int64_t{x} + s.origin_x;
    for (const char* c = text; *c != '\0' && left < clip_right; ++c, left += width) {
        if (left + width <= clip_left) continue;
        const unsigned char ch = static_cast<unsigned char>(*c);
        // Control characters and bytes above '~' have no glyph: they take their
        // cell and draw nothing, like a space.
        if (ch < font::first_glyph || ch > font::last_glyph) continue;
        // Here the cell overlaps the clip, so both corners fit in 32 bits.
        draw_glyph(font::glyphs[ch - font::first_glyph], m, static_cast<int32_t>(left), static_cast<int32_t>(top));
    }
}
