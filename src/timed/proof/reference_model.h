// The reference model of the pixel proof: what each timed batch must leave on
// the screen, drawn by plain scalar code of its own (a pixel at a time, with
// its own clipping), apart from the graphics library's fast paths, so that a
// disagreement between the two is a fault in one of them. Never on the timed
// path: the proof runs it between bursts and after the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "timed/timed_tests.h"

namespace reference {

// An inclusive box of screen coordinates.
struct Box {
    int32_t left = 0, top = 0, right = -1, bottom = -1;

    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    bool holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const Box&) const = default;
};

// Palette indices of a box of the screen, row by row without gaps.
struct Picture {
    Box area;
    std::vector<uint8_t> pixels;

    Picture() = default;
    explicit Picture(const Box& b, uint8_t fill = 0)
        : area(b), pixels(static_cast<size_t>(b.width()) * static_cast<size_t>(b.height()), fill) {}

    size_t index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y - area.top) * static_cast<size_t>(area.width()) +
               static_cast<size_t>(x - area.left);
    }
    uint8_t& at(int32_t x, int32_t y) { return pixels[index(x, y)]; }
    uint8_t at(int32_t x, int32_t y) const { return pixels[index(x, y)]; }
    // Row y from column x on.
    const uint8_t* row(int32_t y, int32_t x) const { return pixels.data() + index(x, y); }
};

// The shapes, in screen coordinates, each pixel kept only inside `clip` and
// the picture. The colour is stored as given.
void pixel(Picture& p, const Box& clip, int32_t x, int32_t y, uint8_t colour);
void filled_box(Picture& p, const Box& clip, Box b, uint8_t colour);
// The filled ellipse inscribed in the box from (x1, y1) to (x2, y2), corners
// in either order: a pixel is in when its centre lies in the ellipse whose
// axes are the box's outer edges; every row keeps its middle pixel (two on an
// even width), the middle row or two are whole, and a box two pixels thin or
// less is filled.
void filled_ellipse(Picture& p, const Box& clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// The line from (x0, y0) to (x1, y1), both ends included: one pixel per step
// of the longer axis, the other coordinate the true one rounded half up,
// counted from the end with the smaller coordinate on the longer axis.
void line(Picture& p, const Box& clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
// An image buffer (6-byte header, rows from the top; 8 bits a pixel, or 4 as
// packed nibbles, high first, rows padded to 4 bytes) copied with its top-left
// corner at (x, y), each pixel masked with `mask`.
void put_image(Picture& p, const Box& clip, int32_t x, int32_t y, const uint8_t* image, uint8_t mask);

// What a test's batches draw with, as the model reads it from the cycle.
struct Scene {
    TestIndex test{};
    int32_t screen_width = 0, screen_height = 0;
    int32_t colour_count = 16;
    Box area;                          // the panel interior, grid or strip the batch draws in (its viewport)
    int32_t batches = 1;               // per burst
    const int32_t* colours = nullptr;  // the random colour table, 512 entries
    const uint8_t* image = nullptr;    // putimage: the pattern image
    int32_t cell = 0, columns = 0;     // ellipse: the cell's side and the columns
    int32_t text_height = 0;           // getput: the strip is one text line high

    uint8_t mask() const { return static_cast<uint8_t>(colour_count - 1); }
};

// The scene of a test in this cycle (the cycle as the test starts its loop).
Scene scene_of(const TimedCycle& cycle, TestIndex test);

// A batch by its number in its burst and in the whole test, both from 0.
struct Batch {
    int32_t in_burst = 0;
    int64_t in_test = 0;
};

// The batch drawn over `picture`, which shows what the screen showed where it
// lies before the batch; `before_loop` is what it showed before the test's
// first batch (the get/put test puts that strip back at the end of every
// batch). Calls whose pixels a later call of the same batch covers are left
// out: they leave nothing on the screen.
void draw_batch(const Scene& scene, const Batch& batch, const Picture& before_loop, Picture& picture);

// True when the colours or positions of a test's batches move with the batch
// count (a cycle the digest proves the count modulo), so that two bursts in a
// row never leave the same picture. The other tests leave the same picture
// after every burst; their probes fill the area with a sentinel first.
bool moves_with_count(TestIndex test);

}  // namespace reference
