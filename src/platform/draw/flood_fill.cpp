// Flood fill: a scanline fill with an explicit stack.
#include <cstdint>
#include <vector>

#include "platform/draw/clip.h"
#include "platform/draw/graphics.h"
#include "platform/draw/spans.h"

using gfx::Box;
using gfx::DrawState;
using gfx::state;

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
    // Inlined: called, the pushes took 12 % of the background fill.
    auto push = [&](int32_t yy, int32_t l, int32_t r, int32_t dy) __attribute__((always_inline)) {
        if (yy + dy >= box.top && yy + dy <= box.bottom) stack.push_back({yy + dy, l, r, dy});
    };

    // The seed's own run, then its neighbours above and below.
    {
        uint8_t* p = row(y);
        const int32_t l = sp::find_other_left(p, x, box.left, old) + 1;
        sp::replace_run(p, l, x, old, now);
        const int32_t r = sp::replace_run(p, x, box.right + 1, old, now) - 1;
        push(y, l, r, 1);
        push(y, l, r, -1);
    }
    while (!stack.empty()) {
        Segment seg = stack.back();
        stack.pop_back();
        for (;;) {  // seg's row, then straight on while each run has its parent's ends
            uint8_t* p = row(seg.y);
            const int32_t yy = seg.y;
            // Runs of `old` in this row that touch seg.left..seg.right.
            int32_t x0 = seg.left;
            if (p[x0] == old) {
                // Most runs have their parent's ends (a band between panels,
                // a whole row): asked first, by a check whose only branches
                // are its answers, such a run is filled at once and the next
                // row follows without the stack. On the background screen,
                // against a one-pass replace of each row at the same width:
                // 0.37 with every run scanned to its ends, 0.57 with the
                // check, 0.78 going straight on, 0.91-0.94 with the check and
                // the stores in one call.
                const bool closed_left = x0 == box.left || p[x0 - 1] != old;
                if (closed_left && (seg.right == box.right || p[seg.right + 1] != old) &&
                    sp::replace_all(p, x0, seg.right + 1, old, now)) {
                    seg.y += seg.dy;
                    if (seg.y < box.top || seg.y > box.bottom) break;
                    continue;
                }
                if (!closed_left) x0 = sp::find_other_left(p, x0, box.left, old) + 1;
            } else {
                x0 = sp::find_same(p, x0, seg.right + 1, old);
                if (x0 > seg.right) break;
            }
            for (;;) {
                const int32_t x1 = sp::replace_run(p, x0, box.right + 1, old, now) - 1;
                push(yy, x0, x1, seg.dy);
                // Leaks past the parent segment turn back toward the row it came from.
                if (x0 < seg.left - 1) push(yy, x0, seg.left - 2, -seg.dy);
                if (x1 > seg.right + 1) push(yy, seg.right + 2, x1, -seg.dy);
                if (x1 + 2 > seg.right) break;
                x0 = sp::find_same(p, x1 + 2, seg.right + 1, old);
                if (x0 > seg.right) break;
            }
            break;
        }
    }
}

std::vector<uint8_t> boundary_scratch;

}  // namespace

// stop -1: repaint the 4-connected region of the start pixel's colour; stop >= 0:
// paint the 4-connected region bounded by pixels of that colour. Returns 1 when
// pixels were painted, 0 when nothing was done.
int16_t fill_from(int16_t x, int16_t y, int16_t stop) {
    const DrawState& s = state;
    if (!can_draw(s)) return 0;
    const int32_t px = x + s.origin_x, py = y + s.origin_y;
    const Box clip = clip_box(s);
    if (px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) return 0;
    const uint8_t start = *at(s, px, py);

    if (stop < 0) {
        if (start == s.colour) return 0;
        fill_region(s.pixels, s.pitch, clip, px, py, start, s.colour);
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
