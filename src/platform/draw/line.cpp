// Solid lines: lineto, the pen, and the line the stroke font draws.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/draw/clip.h"
#include "platform/draw/line.h"
#include "platform/draw/spans.h"

using gfx::Box;
using gfx::DrawState;
using gfx::state;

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
        const int32_t cr = cl + static_cast<int32_t>(s.clip_width) - 1,
                      cb = ct + static_cast<int32_t>(s.clip_height) - 1;
        if (y0 == y1) {
            if (static_cast<uint32_t>(y0) - static_cast<uint32_t>(ct) >= s.clip_height) return;
            const int32_t l = std::max(std::min(x0, x1), cl), r = std::min(std::max(x0, x1), cr);
            if (l <= r) gfx::spans::fill_span(at(s, l, y0), s.colour, static_cast<size_t>(r - l + 1));
            return;
        }
        if (static_cast<uint32_t>(x0) - static_cast<uint32_t>(cl) >= s.clip_width) return;
        const int32_t t = std::max(std::min(y0, y1), ct), b = std::min(std::max(y0, y1), cb);
        if (t > b) return;
        const ptrdiff_t stride = s.pitch;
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
    const ptrdiff_t stride = s.pitch;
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
    const DrawState& s = state;
    line(s.pen_x + s.origin_x, s.pen_y + s.origin_y, x + s.origin_x, y + s.origin_y);
    move_pen(x, y);
}
