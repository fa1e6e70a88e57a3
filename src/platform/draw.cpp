// Filled and outlined rectangles and ellipses, lines, flood fill.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adapter.h"
#include "graphics.h"
#include "seam_state.h"
#include "spans.h"

namespace {

using gfx::DrawState;
using gfx::state;

// An inclusive box in physical coordinates.
struct Box {
    int32_t left, top, right, bottom;
};

bool can_draw(const DrawState& s) { return s.pixels != nullptr && s.clip_width != 0 && s.clip_height != 0; }

// The clip rectangle as an inclusive box (only when can_draw).
Box clip_box(const DrawState& s) {
    return {s.clip_left, s.clip_top, s.clip_left + static_cast<int32_t>(s.clip_width) - 1,
            s.clip_top + static_cast<int32_t>(s.clip_height) - 1};
}

// Two corners relative to the origin, in either order, as a physical box.
Box physical_box(const DrawState& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return {std::min<int32_t>(x1, x2) + s.origin_x, std::min<int32_t>(y1, y2) + s.origin_y,
            std::max<int32_t>(x1, x2) + s.origin_x, std::max<int32_t>(y1, y2) + s.origin_y};
}

// The part of b inside c; false when there is none.
bool cut(Box& b, const Box& c) {
    b.left = std::max(b.left, c.left);
    b.top = std::max(b.top, c.top);
    b.right = std::min(b.right, c.right);
    b.bottom = std::min(b.bottom, c.bottom);
    return b.left <= b.right && b.top <= b.bottom;
}

uint8_t* at(const DrawState& s, int32_t x, int32_t y) {
    return s.pixels + static_cast<ptrdiff_t>(y) * s.width + x;
}

// A filled box already cut to the clip rectangle: one span per row.
void fill_box(const DrawState& s, const Box& b) {
    gfx::spans::fill_rows(at(s, b.left, b.top), s.width, s.colour, static_cast<size_t>(b.right - b.left + 1),
                          static_cast<size_t>(b.bottom - b.top + 1));
}

// Fills the box cut to the clip; true when anything was drawn.
bool fill_clipped(const DrawState& s, Box b, const Box& clip) {
    if (!cut(b, clip)) return false;
    fill_box(s, b);
    return true;
}

// Row y from x1 to x2 (x1 <= x2), clipped.
bool hspan(const DrawState& s, int32_t x1, int32_t x2, int32_t y, const Box& clip) {
    return fill_clipped(s, {x1, y, x2, y}, clip);
}

}  // namespace

// Control 3 fills, 2 outlines. Returns 1 when any pixel was drawn, 0 when none
// was (unknown control, text mode, or the rectangle wholly outside the clip).
int16_t rectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ++seams::detail::state.calls.rectangle;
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
    ++seams::detail::state.calls.ellipse;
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

namespace {

void sloped_line(const DrawState& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// A solid line between two physical points, both ends included, clipped.
[[gnu::always_inline]] inline void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = state;
    if (!can_draw(s)) return;
    // Rows and columns: one span, clipped here (unsigned differences: any
    // int32 input is safe).
    if (y0 == y1 || x0 == x1) {
        const int32_t cl = s.clip_left, ct = s.clip_top;
        const int32_t cr = cl + static_cast<int32_t>(s.clip_width) - 1, cb = ct + static_cast<int32_t>(s.clip_height) - 1;
        if (y0 == y1) {
            if (static_cast<uint32_t>(y0) - static_cast<uint32_t>(ct) >= s.clip_height) return;
            const int32_t l = std::max(std::min(x0, x1), cl), r = std::min(std::max(x0, x1), cr);
            if (l <= r) gfx::spans::fill_span(at(s, l, y0), s.colour, static_cast<size_t>(r - l + 1));
            return;
        }
        if (static_cast<uint32_t>(x0) - static_cast<uint32_t>(cl) >= s.clip_width) return;
        const int32_t t = std::max(std::min(y0, y1), ct), b = std::min(std::max(y0, y1), cb);
        if (t > b) return;
        const ptrdiff_t stride = s.width;
        const uint8_t c = s.colour;
        uint8_t* p = at(s, x0, t);
        int32_t n = b - t + 1;
        // Four stores per turn of the loop: the stores, not the loop, set the pace.
        for (; n >= 4; n -= 4, p += 4 * stride) p[0] = c, p[stride] = c, p[2 * stride] = c, p[3 * stride] = c;
        for (; n > 0; --n, p += stride) *p = c;
        return;
    }
    sloped_line(s, x0, y0, x1, y1);
}

// The exact integer line: the major axis steps by one pixel, the minor
// coordinate is the true one rounded half up, walked from the end with the
// smaller major coordinate so a line and its reverse set the same pixels. When
// the line's box is partly outside the clip, the walk starts where the major
// axis enters the clip (its state there computed exactly) and each pixel is
// tested against the minor range; the end points are never moved.
[[gnu::noinline]] void sloped_line(const DrawState& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const Box clip = clip_box(s);
    Box box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    Box visible = box;
    if (!cut(visible, clip)) return;

    const int64_t adx = std::llabs(int64_t{x1} - x0), ady = std::llabs(int64_t{y1} - y0);
    const bool x_major = adx >= ady;
    // Major coordinate u, minor v; walk in +u.
    int64_t u0 = x_major ? x0 : y0, v0 = x_major ? y0 : x0, u1 = x_major ? x1 : y1, v1 = x_major ? y1 : x1;
    if (u0 > u1) std::swap(u0, u1), std::swap(v0, v1);
    const int64_t du = u1 - u0, dv = std::llabs(v1 - v0), sv = v1 > v0 ? 1 : -1;
    const int64_t ulo = x_major ? visible.left : visible.top, uhi = x_major ? visible.right : visible.bottom;
    const int64_t vlo = x_major ? clip.top : clip.left, vhi = x_major ? clip.bottom : clip.right;

    // At step k: v = v0 + sv * floor((2 k dv + du) / (2 du)); num is the remainder.
    const int64_t first = std::max<int64_t>(ulo - u0, 0), last = std::min<int64_t>(uhi - u0, du);
    const uint64_t p = static_cast<uint64_t>(first) * static_cast<uint64_t>(dv);
    const uint64_t q = p / static_cast<uint64_t>(du), rem = p % static_cast<uint64_t>(du);
    const uint64_t t = 2 * rem + static_cast<uint64_t>(du);
    int64_t v = v0 + sv * static_cast<int64_t>(q + t / (2 * static_cast<uint64_t>(du)));
    int64_t num = static_cast<int64_t>(t % (2 * static_cast<uint64_t>(du)));
    const int64_t two_du = 2 * du, two_dv = 2 * dv;

    const bool whole = visible.left == box.left && visible.right == box.right && visible.top == box.top &&
                       visible.bottom == box.bottom;
    const uint8_t c = s.colour;
    const ptrdiff_t stride = s.width;
    // Pointer steps along u and along v.
    const ptrdiff_t step_u = x_major ? 1 : stride, step_v = (x_major ? stride : 1) * sv;
    int64_t u = u0 + first;
    if (whole) {
        uint8_t* px = x_major ? at(s, static_cast<int32_t>(u), static_cast<int32_t>(v))
                              : at(s, static_cast<int32_t>(v), static_cast<int32_t>(u));
        for (int64_t k = first; k <= last; ++k) {
            *px = c;
            px += step_u;
            num += two_dv;
            if (num >= two_du) num -= two_du, px += step_v;
        }
        return;
    }
    uint8_t* const pixels = s.pixels;
    for (int64_t k = first; k <= last; ++k, ++u) {
        if (v >= vlo && v <= vhi) {
            const int64_t x = x_major ? u : v, y = x_major ? v : u;
            pixels[y * stride + x] = c;
        }
        num += two_dv;
        if (num >= two_du) num -= two_du, v += sv;
    }
}

}  // namespace

namespace gfx {

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { line(x0, y0, x1, y1); }

}  // namespace gfx

void move_pen(int16_t x, int16_t y) {
    gfx::state.pen_x = x;
    gfx::state.pen_y = y;
}

void lineto(int16_t x, int16_t y) {
    ++seams::detail::state.calls.lineto;
    const DrawState& s = state;
    line(s.pen_x + s.origin_x, s.pen_y + s.origin_y, x + s.origin_x, y + s.origin_y);
    move_pen(x, y);
}

namespace {

// Scanline flood fill over a byte surface: the 4-connected run of bytes equal
// to `old` around the seed, inside the inclusive box, becomes `now` (which
// must differ from old, so painted pixels end the search).
struct Segment {
    int32_t y, left, right, dy;  // row y - dy, left..right, was filled; look at row y
};

std::vector<Segment> fill_stack;  // kept between calls: its capacity is reused

void fill_region(uint8_t* base, ptrdiff_t stride, const Box& box, int32_t x, int32_t y, uint8_t old, uint8_t now) {
    namespace sp = gfx::spans;
    std::vector<Segment>& stack = fill_stack;
    stack.clear();
    auto row = [&](int32_t yy) { return base + static_cast<ptrdiff_t>(yy) * stride; };
    auto push = [&](int32_t yy, int32_t l, int32_t r, int32_t dy) {
        if (yy + dy >= box.top && yy + dy <= box.bottom) stack.push_back({yy + dy, l, r, dy});
    };

    // The seed's own run, then its neighbours above and below.
    {
        uint8_t* p = row(y);
        const int32_t l = sp::find_other_left(p, x, box.left, old) + 1;
        const int32_t r = sp::find_other(p, x, box.right + 1, old) - 1;
        sp::fill(p + l, now, static_cast<size_t>(r - l + 1));
        push(y, l, r, 1);
        push(y, l, r, -1);
    }
    while (!stack.empty()) {
        const Segment seg = stack.back();
        stack.pop_back();
        uint8_t* p = row(seg.y);
        const int32_t yy = seg.y;
        // Runs of `old` in this row that touch seg.left..seg.right.
        int32_t x0 = seg.left;
        if (p[x0] == old) {
            x0 = sp::find_other_left(p, x0, box.left, old) + 1;
        } else {
            x0 = sp::find_same(p, x0, seg.right + 1, old);
            if (x0 > seg.right) continue;
        }
        for (;;) {
            const int32_t x1 = sp::find_other(p, x0, box.right + 1, old) - 1;
            sp::fill(p + x0, now, static_cast<size_t>(x1 - x0 + 1));
            push(yy, x0, x1, seg.dy);
            // Leaks past the parent segment turn back toward the row it came from.
            if (x0 < seg.left - 1) push(yy, x0, seg.left - 2, -seg.dy);
            if (x1 > seg.right + 1) push(yy, seg.right + 2, x1, -seg.dy);
            if (x1 + 2 > seg.right) break;
            x0 = sp::find_same(p, x1 + 2, seg.right + 1, old);
            if (x0 > seg.right) break;
        }
    }
}

std::vector<uint8_t> boundary_scratch;

}  // namespace

// stop -1: repaint the 4-connected region of the start pixel's colour; stop >= 0:
// paint the 4-connected region bounded by pixels of that colour. Returns 1 when
// pixels were painted, 0 when nothing was done.
int16_t fill_from(int16_t x, int16_t y, int16_t stop) {
    ++seams::detail::state.calls.fill_from;
    const DrawState& s = state;
    if (!can_draw(s)) return 0;
    const int32_t px = x + s.origin_x, py = y + s.origin_y;
    const Box clip = clip_box(s);
    if (px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) return 0;
    const uint8_t start = *at(s, px, py);

    if (stop < 0) {
        if (start == s.colour) return 0;
        fill_region(s.pixels, s.width, clip, px, py, start, s.colour);
        return 1;
    }
    const uint8_t border = static_cast<uint8_t>(stop & s.colour_mask);
    if (start == border) return 0;
    // Pixels already in the current colour may lie inside the region, so the
    // search runs on a map of the clip area: 1 for border pixels, 0 for the
    // rest; the map's 0 region around the start becomes 2, then the screen is
    // painted where the map holds 2.
    const int32_t w = clip.right - clip.left + 1, h = clip.bottom - clip.top + 1;
    std::vector<uint8_t>& map = boundary_scratch;
    map.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int32_t yy = 0; yy < h; ++yy) {
        const uint8_t* src = at(s, clip.left, clip.top + yy);
        uint8_t* m = map.data() + static_cast<ptrdiff_t>(yy) * w;
        for (int32_t xx = 0; xx < w; ++xx) m[xx] = src[xx] == border ? 1 : 0;
    }
    fill_region(map.data(), w, {0, 0, w - 1, h - 1}, px - clip.left, py - clip.top, 0, 2);
    const uint8_t c = s.colour;
    for (int32_t yy = 0; yy < h; ++yy) {
        uint8_t* dst = at(s, clip.left, clip.top + yy);
        const uint8_t* m = map.data() + static_cast<ptrdiff_t>(yy) * w;
        for (int32_t xx = 0; xx < w; ++xx)
            if (m[xx] == 2) dst[xx] = c;
    }
    return 1;
}
