// Filled and outlined rectangles and ellipses.
#include <algorithm>
#include <cstdint>

#include "platform/draw/clip.h"
#include "platform/draw/graphics.h"
#include "platform/draw/spans.h"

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

// Half-widths of an ellipse's rows, worked out row by row from the top row to
// the middle one. In doubled coordinates a pixel centre lies dx2 = 2x - (x1 +
// x2) from the centre; a row keeps the pixels with |dx2| <= its half-width k.
// The ellipse is the one with the box's outer edges as its axes (semi-axes w
// and h in doubled units), sampled at pixel centres: a row dy2 from the centre
// keeps the largest k of the parity of w - 1 with k^2 h^2 <= w^2 (h^2 - dy2^2).
// Every row keeps at least its middle pixel or two (k >= 0 or 1, so a thin
// ellipse still touches the top and bottom) and the middle row is the full
// width (so a flat one still touches both sides).
//
// k only grows toward the middle, so each row steps it on from the row before,
// two at a time to keep its parity, with additions alone: the error term t =
// room - (k + 2)^2 h^2 says whether k + 2 still fits. Every call works its rows
// out afresh (in steps of 1, 0.85 of the time this way; the search with
// multiplications that this replaces, 0.55). On the benchmark's grid of 14 x 14
// circles the rows' arithmetic is a quarter of the time: with the half-widths
// read from a table instead the grid took 1.06 us against 1.41, and a table
// of the spans with one fill a row (the bench's stores alone), 0.87.
class EllipseRows {
public:
    EllipseRows(int32_t w, int32_t h)
        : aa_(static_cast<int64_t>(w) * w), bb_(static_cast<int64_t>(h) * h), k_((w - 1) & 1) {
        // The top row lies dy2 = h - 1 from the centre: room = w^2 (h^2 - (h - 1)^2).
        t_ = aa_ * (2 * static_cast<int64_t>(h) - 1) - (k_ + 2) * (k_ + 2) * bb_;
        step_ = 4 * (k_ + 3) * bb_;
        grow_ = 4 * aa_ * (h - 2);
    }

    // The half-width of the next row; not for the middle row, which is the
    // full width. Every term stays below 2^52 for 16-bit boxes.
    int32_t next() {
        while (fits()) widen();
        advance();
        return k_;
    }

    // The half-width k of the row before, from which the next row steps on.
    int32_t first() const { return k_; }
    // Whether the next row lies above the middle row (h odd) or pair (h
    // even): its dy2 > 1, so the room it adds to the row after is > 0.
    bool above_middle() const { return grow_ > 0; }
    // Whether k + 2 fits in the next row; above the middle row w^2 dy2^2 > 0,
    // so it does not once k reaches w - 1.
    bool fits() const { return t_ >= 0; }
    // k + 2 in place of k.
    void widen() {
        t_ -= step_;  // (k + 4)^2 - (k + 2)^2 = 4 (k + 3)
        step_ += 8 * bb_;
        k_ += 2;
    }
    // On to the row after, which lies 2 nearer: room grows by w^2 (dy2^2 - (dy2 - 2)^2).
    void advance() {
        t_ += grow_;
        grow_ -= 8 * aa_;
    }

private:
    int64_t aa_, bb_;
    int32_t k_;         // the half-width of the row before
    int64_t t_ = 0;     // room - (k + 2)^2 h^2: k + 2 fits while >= 0
    int64_t step_ = 0;  // 4 (k + 3) h^2
    int64_t grow_ = 0;  // 4 w^2 (dy2 - 1), what the next row adds to room
};

// The ends of a row with half-width k around cx2 = x1 + x2; k has the parity
// of x2 - x1, hence of cx2, so both ends are whole pixels.
inline int32_t span_left(int32_t cx2, int32_t k) { return (cx2 - k) >> 1; }
inline int32_t span_right(int32_t cx2, int32_t k) { return (cx2 + k) >> 1; }

// A filled w x h ellipse wholly inside the clip, its top row at top: the
// full-width middle row or pair first, then the other rows in mirrored pairs
// toward the middle. The loop keeps few values, so that the call saves few
// registers (each is a store and a load beside the 28 stores of a 14 x 14
// circle's rows): the rows' centres ride on the row pointers (a span starts
// (cx2 >> 1) - (k >> 1) in, k having cx2's parity), the colour is kept only as
// the word that the stores write, and the room's step to the next row says
// when the middle is reached.
[[gnu::noinline]] int16_t fill_inside(uint8_t* top, ptrdiff_t stride, uint8_t c, int32_t cx2, int32_t w, int32_t h) {
    const uint64_t v = 0x0101010101010101ull * c;
    top += cx2 >> 1;
    uint8_t* bottom = top + static_cast<ptrdiff_t>(h - 1) * stride;
    const ptrdiff_t half_width = (w - 1) >> 1;
    gfx::spans::fill_pair(top + ((h - 1) >> 1) * stride - half_width, top + (h >> 1) * stride - half_width, v,
                          static_cast<size_t>(w));

    EllipseRows half(w, h);
    // Each row's span as its first pixel and its length: widening by 2 moves
    // the first pixel one left, with no shifts or sums per row.
    size_t n = static_cast<size_t>(half.first() + 1);
    for (; half.above_middle(); top += stride, bottom -= stride) {
        while (half.fits()) {
            half.widen();
            --top, --bottom, n += 2;
        }
        half.advance();
        gfx::spans::fill_pair(top, bottom, v, n);
    }
    return 1;
}

// The other ellipses (w, h > 2): filled ones that the clip cuts, and outlines.
[[gnu::noinline]] int16_t draw_rows(const DrawState& s, bool filled, const Box b) {
    const Box clip = clip_box(s);
    Box visible = b;
    if (!cut(visible, clip)) return 0;
    const int32_t w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    const int32_t cx2 = b.left + b.right, widest = w - 1;
    const int32_t rows = (h + 1) / 2;
    EllipseRows half(w, h);
    bool drawn = false;

    if (filled) {
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t k = r < rows - 1 ? half.next() : widest;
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
        const int32_t k = r < rows - 1 ? half.next() : widest;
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

// Everything but a filled ellipse wholly inside the clip, from its physical box.
[[gnu::noinline]] int16_t ellipse_other(int16_t control, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const DrawState& s = state;
    if ((control != draw_filled && control != draw_outline) || !can_draw(s)) return 0;
    const Box b{left, top, right, bottom};
    if (right - left < 2 || bottom - top < 2) return fill_clipped(s, b, clip_box(s)) ? 1 : 0;  // no room for a curve
    return draw_rows(s, control == draw_filled, b);
}

}  // namespace

// Control 3 fills, 2 outlines; returns as rectangle does.
int16_t ellipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // A filled ellipse wholly inside the clip, with room for a curve, is the
    // one that the benchmark draws: it goes straight to its rows. Its tests
    // keep only the physical box and the control, which the other cases take
    // on, so that this entry needs no stack (the clip is empty in text mode,
    // so the test of both corners, unsigned as setpixel's, also says that
    // there is a framebuffer).
    const DrawState& s = state;
    const Box b = physical_box(s, x1, y1, x2, y2);
    auto in = [](int32_t v, int32_t from, uint32_t n) { return static_cast<uint32_t>(v - from) < n; };
    if (control == draw_filled && b.right - b.left >= 2 && b.bottom - b.top >= 2 &&
        in(b.left, s.clip_left, s.clip_width) && in(b.right, s.clip_left, s.clip_width) &&
        in(b.top, s.clip_top, s.clip_height) && in(b.bottom, s.clip_top, s.clip_height))
        return fill_inside(at(s, 0, b.top), s.pitch, s.colour, b.left + b.right, b.right - b.left + 1,
                           b.bottom - b.top + 1);
    return ellipse_other(control, b.left, b.top, b.right, b.bottom);
}
