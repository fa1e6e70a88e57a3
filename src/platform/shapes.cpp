// Filled and outlined rectangles and ellipses.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "clip.h"
#include "graphics.h"
#include "spans.h"

using gfx::Box;
using gfx::DrawState;
using gfx::state;

// Control 3 fills, 2 outlines. Returns 1 when any pixel was drawn, 0 when none
// was (unknown control, text mode, or the rectangle wholly outside the clip).
int16_t rectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const DrawState& s = state;
    if ((control != draw_filled && control != draw_outline) || !can_draw(s)) return 0;
    const Box b = physical_box(s, x1, y1, x2, y2);
    const Box clip = clip_box(s);
    if (control == draw_filled) return fill_clipped(s, b, clip) ? 1 : 0;

    bool drawn = hspan(s, b.left, b.right, b.top, clip);
    if (b.bottom != b.top) drawn |= hspan(s, b.left, b.right, b.bottom, clip);
    if (b.bottom - b.top >= 2) {
        drawn |= fill_clipped(s, {b.left, b.top + 1, b.left, b.bottom - 1}, clip);
        if (b.right != b.left) drawn |= fill_clipped(s, {b.right, b.top + 1, b.right, b.bottom - 1}, clip);
    }
    return drawn ? 1 : 0;
}

namespace {

// Half-widths of the rows of an ellipse, from the top row to the middle one.
// In doubled coordinates a pixel centre lies dx2 = 2x - (x1 + x2) from the
// centre; row r keeps the pixels with |dx2| <= half[r]. The ellipse is the one
// with the box's outer edges as its axes (semi-axes w and h in doubled units),
// sampled at pixel centres; every row keeps at least its middle pixel or two
// (so a thin ellipse still touches the top and bottom) and the middle row is
// the full width (so a flat one still touches both sides).
struct EllipseShape {
    int32_t w = -1, h = -1;  // pixels across and down
    std::vector<int32_t> half;
};

// The shape depends on the box's size only, and callers draw many boxes of one
// size (a grid of circles), so the last one is kept: working out a 14 x 14
// circle measured longer than filling its spans (0.55 of the precomputed-span
// reference with the shape worked out on every call, 1.0 or more with it kept).
void shape_ellipse(EllipseShape& e, int32_t w, int32_t h) {
    if (e.w == w && e.h == h) return;
    e.w = w;
    e.h = h;
    const int32_t rows = (h + 1) / 2;
    e.half.resize(static_cast<size_t>(rows));
    const uint64_t A = static_cast<uint64_t>(w), B = static_cast<uint64_t>(h);
    const uint64_t AA = A * A, BB = B * B;
    const int32_t widest = w - 1, parity = widest & 1;
    int32_t d = 0;  // largest |dx2| inside; grows from the top row to the middle
    for (int32_t r = 0; r < rows; ++r) {
        const uint64_t dy = static_cast<uint64_t>(h - 1 - 2 * r);
        // dx^2 B^2 + dy^2 A^2 <= A^2 B^2; fits in 64 bits for 16-bit boxes.
        const uint64_t room = AA * (BB - dy * dy);
        while (d < widest && static_cast<uint64_t>(d + 1) * static_cast<uint64_t>(d + 1) * BB <= room) ++d;
        int32_t k = ((d ^ parity) & 1) != 0 ? d - 1 : d;
        if (k < parity) k = parity;
        e.half[static_cast<size_t>(r)] = k;
    }
    e.half[static_cast<size_t>(rows - 1)] = widest;
}

// The ends of a row with half-width k around cx2 = x1 + x2; k has the parity
// of x2 - x1, hence of cx2, so both ends are whole pixels.
inline int32_t span_left(int32_t cx2, int32_t k) { return (cx2 - k) >> 1; }
inline int32_t span_right(int32_t cx2, int32_t k) { return (cx2 + k) >> 1; }

EllipseShape ellipse_shape;

}  // namespace

// Control 3 fills, 2 outlines; returns as rectangle does.
int16_t ellipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const DrawState& s = state;
    if ((control != draw_filled && control != draw_outline) || !can_draw(s)) return 0;
    const Box b = physical_box(s, x1, y1, x2, y2);
    const Box clip = clip_box(s);
    Box visible = b;
    if (!cut(visible, clip)) return 0;

    const int32_t w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    if (w <= 2 || h <= 2) return fill_clipped(s, b, clip) ? 1 : 0;  // no room for a curve

    EllipseShape& e = ellipse_shape;
    shape_ellipse(e, w, h);
    const int32_t cx2 = b.left + b.right;
    const int32_t rows = static_cast<int32_t>(e.half.size());
    const bool inside = visible.left == b.left && visible.right == b.right && visible.top == b.top &&
                        visible.bottom == b.bottom;
    bool drawn = false;

    if (control == draw_filled) {
        if (inside) {
            const uint8_t c = s.colour;
            const ptrdiff_t stride = s.width;
            uint8_t* top = at(s, 0, b.top);
            uint8_t* bottom = at(s, 0, b.bottom);
            for (int32_t r = 0; r < rows; ++r, top += stride, bottom -= stride) {
                const int32_t k = e.half[static_cast<size_t>(r)];
                const int32_t l = span_left(cx2, k);
                const size_t n = static_cast<size_t>(k + 1);  // (cx2 + k) / 2 - (cx2 - k) / 2 + 1
                gfx::spans::fill_pair(top + l, bottom + l, c, n);
            }
            return 1;
        }
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t k = e.half[static_cast<size_t>(r)];
            const int32_t l = span_left(cx2, k), rr = span_right(cx2, k);
            drawn |= hspan(s, l, rr, b.top + r, clip);
            if (b.bottom - r != b.top + r) drawn |= hspan(s, l, rr, b.bottom - r, clip);
        }
        return drawn ? 1 : 0;
    }

    // Outline: each row's ends, reaching back to one pixel past the ends of the
    // row before (nearer the top or bottom), so the curve is 8-connected.
    int32_t prev_l = 0, prev_r = 0;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t k = e.half[static_cast<size_t>(r)];
        const int32_t l = span_left(cx2, k), rr = span_right(cx2, k);
        int32_t le = rr, rs = l;  // left piece l..le, right piece rs..rr
        if (r > 0) {
            le = std::max(l, prev_l - 1);
            rs = std::min(rr, prev_r + 1);
        }
        for (int32_t y : {b.top + r, b.bottom - r}) {
            if (le + 1 >= rs) {
                drawn |= hspan(s, l, rr, y, clip);
            } else {
                drawn |= hspan(s, l, le, y, clip);
                drawn |= hspan(s, rs, rr, y, clip);
            }
            if (b.bottom - r == b.top + r) break;
        }
        prev_l = l;
        prev_r = rr;
    }
    return drawn ? 1 : 0;
}

