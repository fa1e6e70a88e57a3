// The reference model: each shape a pixel at a time from its definition, each
// batch from the test's own description of its calls.
#include "timed/proof/reference_model.h"

#include <algorithm>
#include <cstdlib>

namespace reference {

namespace {

// The tests the model draws, by name.
constexpr TestIndex putimage = timed_test("putimage");
constexpr TestIndex ellipse = timed_test("ellipse");
constexpr TestIndex rectfill = timed_test("rectfill");
constexpr TestIndex setpixel = timed_test("setpixel");
constexpr TestIndex lineto = timed_test("lineto");
constexpr TestIndex getput = timed_test("getput");
static_assert(test_count == 6, "the model draws every timed test");

bool inside(const Picture& p, const Box& clip, int32_t x, int32_t y) { return clip.holds(x, y) && p.area.holds(x, y); }

uint16_t field(const uint8_t* image, int i) { return static_cast<uint16_t>(image[2 * i] | image[2 * i + 1] << 8); }

}  // namespace

void pixel(Picture& p, const Box& clip, int32_t x, int32_t y, uint8_t colour) {
    if (inside(p, clip, x, y)) p.at(x, y) = colour;
}

void filled_box(Picture& p, const Box& clip, Box b, uint8_t colour) {
    if (b.left > b.right) std::swap(b.left, b.right);
    if (b.top > b.bottom) std::swap(b.top, b.bottom);
    for (int32_t y = b.top; y <= b.bottom; ++y)
        for (int32_t x = b.left; x <= b.right; ++x) pixel(p, clip, x, y, colour);
}

void filled_ellipse(Picture& p, const Box& clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    const Box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    const int64_t w = b.width(), h = b.height();
    if (w <= 2 || h <= 2) return filled_box(p, clip, b, colour);
    // Doubled coordinates: a pixel centre lies dx, dy from the centre, the
    // semi-axes are w and h.
    const int64_t ww = w * w, hh = h * h;
    for (int32_t y = b.top; y <= b.bottom; ++y) {
        const int64_t dy = 2 * int64_t{y} - b.top - b.bottom;
        const bool middle = std::llabs(dy) <= 1;
        for (int32_t x = b.left; x <= b.right; ++x) {
            const int64_t dx = 2 * int64_t{x} - b.left - b.right;
            if (middle || std::llabs(dx) <= 1 || dx * dx * hh + dy * dy * ww <= ww * hh) pixel(p, clip, x, y, colour);
        }
    }
}

void line(Picture& p, const Box& clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    const int64_t adx = std::llabs(int64_t{x1} - x0), ady = std::llabs(int64_t{y1} - y0);
    const bool x_long = adx >= ady;
    int64_t u0 = x_long ? x0 : y0, v0 = x_long ? y0 : x0, u1 = x_long ? x1 : y1, v1 = x_long ? y1 : x1;
    if (u0 > u1) std::swap(u0, u1), std::swap(v0, v1);
    const int64_t du = u1 - u0, dv = v1 - v0;
    for (int64_t k = 0; k <= du; ++k) {
        // The true offset k dv / du, its size rounded half up.
        const int64_t size = du == 0 ? 0 : (2 * k * std::llabs(dv) + du) / (2 * du);
        const int64_t v = v0 + (dv < 0 ? -size : size), u = u0 + k;
        pixel(p, clip, static_cast<int32_t>(x_long ? u : v), static_cast<int32_t>(x_long ? v : u), colour);
    }
}

void put_image(Picture& p, const Box& clip, int32_t x, int32_t y, const uint8_t* image, uint8_t mask) {
    const int32_t w = field(image, 0), h = field(image, 1), bits = field(image, 2);
    if (bits != 4 && bits != 8) return;
    const int32_t row_bytes = bits == 8 ? w : 4 * ((w + 7) / 8);
    const uint8_t* rows = image + 6;
    // Only the image's pixels that can land: those inside the clip and the picture.
    const int32_t c0 = std::max({0, clip.left - x, p.area.left - x});
    const int32_t c1 = std::min({w - 1, clip.right - x, p.area.right - x});
    const int32_t r0 = std::max({0, clip.top - y, p.area.top - y});
    const int32_t r1 = std::min({h - 1, clip.bottom - y, p.area.bottom - y});
    for (int32_t r = r0; r <= r1; ++r) {
        const uint8_t* row = rows + static_cast<ptrdiff_t>(r) * row_bytes;
        for (int32_t c = c0; c <= c1; ++c) {
            const uint8_t v = bits == 8 ? row[c] : c % 2 == 0 ? row[c / 2] >> 4 : row[c / 2] & 0x0F;
            pixel(p, clip, x + c, y + r, static_cast<uint8_t>(v & mask));
        }
    }
}

Scene scene_of(const TimedCycle& cycle, TestIndex test) {
    Scene s;
    s.test = test;
    s.screen_width = cycle.mode.width;
    s.screen_height = cycle.mode.height;
    s.colour_count = cycle.mode.colour_count;
    s.batches = cycle.batches[static_cast<size_t>(test)];
    s.colours = cycle.random_colours.data();
    s.image = cycle.pattern.get();
    s.cell = cycle.ellipse_cell;
    s.columns = cycle.ellipse_columns;
    s.text_height = cycle.mode.text_height;
    const Rect& r = cycle.panels[static_cast<size_t>(test)];
    s.area = {r.left, r.top, r.right, r.bottom};
    if (test == getput) {
        // One text line through the middle of the banner interior.
        const int32_t top = r.top + (r.bottom - r.top) / 2 - s.text_height / 2;
        s.area = {r.left, top, r.right, top + s.text_height};
    }
    return s;
}

bool moves_with_count(TestIndex test) { return test == lineto; }

namespace {

// Two sweeps of puts along the top of the panel, one pixel apart, forward then
// back. Every put is at least as high as the panel, so a column shows the
// last put that covers it: the puts are taken from the last one back, and
// each fills only the columns no later put covers.
void putimage_batch(const Scene& s, Picture& p) {
    const int32_t w = s.area.width();
    const int32_t calls = 4 * ((w + 3) / 4);
    std::vector<int32_t> at;
    for (int32_t j = 0; j < calls; ++j) at.push_back(j);
    for (int32_t j = 0; j < calls; ++j) at.push_back(w - 1 - j);

    const int32_t image_width = field(s.image, 0);
    std::vector<bool> shown(static_cast<size_t>(w), false);
    int32_t left = w;
    for (auto x = at.rbegin(); x != at.rend() && left > 0; ++x) {
        Box columns{s.area.left + std::max(*x, 0), s.area.top, s.area.left + std::min(*x + image_width - 1, w - 1),
                    s.area.bottom};
        for (int32_t c = columns.left; c <= columns.right; ++c) {
            const size_t i = static_cast<size_t>(c - s.area.left);
            if (shown[i]) continue;
            shown[i] = true;
            --left;
            put_image(p, {c, columns.top, c, columns.bottom}, s.area.left + *x, s.area.top, s.image, s.mask());
        }
    }
}

// The circles of the grid, column by column, each in the colour n x 8 + r + k
// of the table.
void ellipse_batch(const Scene& s, const Batch& b, Picture& p) {
    for (int32_t i = 0; i < s.columns; ++i) {
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t x = s.area.left + i * s.cell, y = s.area.top + k * s.cell;
            const int32_t entry = 8 * i + b.in_burst + k;
            filled_ellipse(p, s.area, x, y, x + s.cell, y + s.cell, static_cast<uint8_t>(s.colours[entry] & s.mask()));
        }
    }
}

// One fill of the whole panel per colour of the mode, in the table's order:
// the last fill is what shows.
void rectfill_batch(const Scene& s, Picture& p) {
    int32_t last = 0;
    for (int32_t j = 0; j < s.colour_count; j += 4)
        for (int32_t m = 0; m < 4; ++m) last = j + m;
    filled_box(p, s.area, s.area, static_cast<uint8_t>(s.colours[last] & s.mask()));
}

// Every pixel, column by column, in the next colour of the table (entries 0 to
// 500); the entry starts at 0 with each burst and carries on from batch to
// batch. The fill that opens a batch is wholly covered and left out.
void setpixel_batch(const Scene& s, const Batch& b, Picture& p) {
    constexpr int64_t entries = 501;
    const int64_t per_batch = int64_t{s.area.width()} * s.area.height();
    int64_t k = b.in_burst * per_batch % entries;
    for (int32_t x = s.area.left; x <= s.area.right; ++x) {
        for (int32_t y = s.area.top; y <= s.area.bottom; ++y) {
            pixel(p, s.area, x, y, static_cast<uint8_t>(s.colours[k] & s.mask()));
            if (++k == entries) k = 0;
        }
    }
}

// The spiral of 36 lines winding inward, half a step a turn, in colour 1 to 15
// by the batch's number in the test.
void lineto_batch(const Scene& s, const Batch& b, Picture& p) {
    const int32_t step = s.screen_width == 1024 ? 16 : s.screen_width == 800 ? 12 : 8, half = step / 2;
    const uint8_t colour = static_cast<uint8_t>((b.in_test % 15 + 1) & s.mask());
    const Box screen{0, 0, s.screen_width - 1, s.screen_height - 1};
    int32_t dx = s.area.width() - 1 - step, dy = s.area.height() - 1 - step;
    int32_t xs = s.area.left + half, ys = s.area.top + half;
    int32_t pen_x = xs, pen_y = ys;
    auto to = [&](int32_t x, int32_t y) {
        line(p, screen, pen_x, pen_y, x, y, colour);
        pen_x = x;
        pen_y = y;
    };
    for (int32_t turn = 0; turn < 9; ++turn) {
        to(xs + dx, ys);
        to(xs + dx, ys + dy);
        to(xs, ys + dy);
        to(xs, ys + half);
        dx -= step;
        dy -= step;
        xs += half;
        ys += half;
    }
}

// The strip scrolled left in 100 steps, then the copy grabbed before the loop
// put back over all of it: only that copy shows.
void getput_batch(const Scene& s, const Picture& before_loop, Picture& p) {
    for (int32_t y = s.area.top; y <= s.area.bottom; ++y)
        for (int32_t x = s.area.left; x <= s.area.right; ++x) pixel(p, s.area, x, y, before_loop.at(x, y));
}

}  // namespace

void draw_batch(const Scene& scene, const Batch& batch, const Picture& before_loop, Picture& picture) {
    switch (scene.test) {
        case putimage: return putimage_batch(scene, picture);
        case ellipse: return ellipse_batch(scene, batch, picture);
        case rectfill: return rectfill_batch(scene, picture);
        case setpixel: return setpixel_batch(scene, batch, picture);
        case lineto: return lineto_batch(scene, batch, picture);
        case getput: return getput_batch(scene, before_loop, picture);
        default: return;
    }
}

}  // namespace reference
