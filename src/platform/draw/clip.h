// Inside the platform: the boxes every drawing operation clips with, the
// address of a pixel, and clipped spans.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/draw/graphics.h"
#include "platform/draw/spans.h"

namespace gfx {

// An inclusive box in physical coordinates.
struct Box {
    int32_t left, top, right, bottom;

    bool operator==(const Box&) const = default;
};

inline bool can_draw(const DrawState& s) { return s.pixels != nullptr && s.clip_width != 0 && s.clip_height != 0; }

// The clip rectangle as an inclusive box (only when can_draw).
inline Box clip_box(const DrawState& s) {
    return {s.clip_left, s.clip_top, s.clip_left + static_cast<int32_t>(s.clip_width) - 1,
            s.clip_top + static_cast<int32_t>(s.clip_height) - 1};
}

// Two corners relative to the origin, in either order, as a physical box.
inline Box physical_box(const DrawState& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return {std::min<int32_t>(x1, x2) + s.origin_x, std::min<int32_t>(y1, y2) + s.origin_y,
            std::max<int32_t>(x1, x2) + s.origin_x, std::max<int32_t>(y1, y2) + s.origin_y};
}

// The part of b inside c; false when there is none.
inline bool cut(Box& b, const Box& c) {
    b.left = std::max(b.left, c.left);
    b.top = std::max(b.top, c.top);
    b.right = std::min(b.right, c.right);
    b.bottom = std::min(b.bottom, c.bottom);
    return b.left <= b.right && b.top <= b.bottom;
}

inline uint8_t* at(const DrawState& s, int32_t x, int32_t y) {
    return s.pixels + static_cast<ptrdiff_t>(y) * s.pitch + x;
}

// A filled box already cut to the clip rectangle: one span per row.
inline void fill_box(const DrawState& s, const Box& b) {
    spans::fill_rows(at(s, b.left, b.top), s.pitch, s.colour, static_cast<size_t>(b.right - b.left + 1),
                     static_cast<size_t>(b.bottom - b.top + 1));
}

// Fills the box cut to the clip; true when anything was drawn.
inline bool fill_clipped(const DrawState& s, Box b, const Box& clip) {
    if (!cut(b, clip)) return false;
    fill_box(s, b);
    return true;
}

// Row y from x1 to x2 (x1 <= x2), clipped.
inline bool hspan(const DrawState& s, int32_t x1, int32_t x2, int32_t y, const Box& clip) {
    return fill_clipped(s, {x1, y, x2, y}, clip);
}

}  // namespace gfx
