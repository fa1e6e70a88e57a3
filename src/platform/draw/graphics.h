// The graphics library of our software VGA/SVGA adapter: one drawing state over
// one framebuffer of palette indices, and the drawing operations the benchmark
// times. Coordinates arrive as int16_t, relative to the viewport origin, and are
// clipped to the clip rectangle; nothing is ever written outside the framebuffer.
#pragma once

#include <cstdint>

// Filled by mode_info for the current mode.
struct ModeInfo {
    int16_t pixels_across;
    int16_t pixels_down;
    int16_t text_columns;
    int16_t text_rows;
    int16_t colours;
    int16_t bits_per_pixel;
    int16_t video_pages;
    int16_t mode;
    int16_t adapter;  // 7 = SVGA for our adapter; -1 none
    int16_t monitor;  // 6 = analog colour
    int16_t memory_kb;
};

// Filled by get_text_settings.
struct TextSettings {
    int16_t base_x;
    int16_t base_y;
    int16_t path;
    int16_t height;
    int16_t width;
    int16_t spacing;
    int16_t align_horizontal;
    int16_t align_vertical;
};

// Mode numbers the adapter knows; -1 goes back to the start-up text mode.
enum : int16_t {
    mode_text_startup = -1,
    mode_640x480x16 = 18,
    mode_640x480x256 = 257,
    mode_800x600x16 = 258,
    mode_800x600x256 = 259,
    mode_1024x768x16 = 260,
    mode_1024x768x256 = 261,
};

// rectangle / ellipse control, putimage action.
enum : int16_t { draw_outline = 2, draw_filled = 3 };
enum : int16_t { put_inverse = 2, put_copy = 3 };

// Bytes of the image header: width, height, bits per pixel, 16 bits each.
constexpr int image_header_bytes = 6;

// The library's operations have C names, so that tests can wrap them at link
// time by name on every architecture.
extern "C" {
int16_t select_mode(int16_t mode);
ModeInfo* mode_info(ModeInfo* info);
int16_t get_colour();
void set_text_size(int16_t height, int16_t width);
TextSettings* get_text_settings(TextSettings* settings);
void draw_text(int16_t x, int16_t y, const char* text);
void set_view(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int32_t image_bytes(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void grab_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
void putimage(int16_t x, int16_t y, const uint8_t* buffer, int16_t action);
int16_t rectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t ellipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void move_pen(int16_t x, int16_t y);
void lineto(int16_t x, int16_t y);
int16_t fill_from(int16_t x, int16_t y, int16_t stop);
}  // extern "C"

// The drawing state. Public only so that set_colour and setpixel can be inlined:
// the benchmark times one call of each per pixel.
namespace gfx {

// A pixel as setpixel stores it: a palette index of its own type. A store
// through uint8_t may alias anything, the drawing state included, so the
// benchmark's loop of set_colour and setpixel reloaded the state's fields after
// every pixel (28 instructions a pixel with GCC 12 -O2, 0.47 of a plain store
// loop); a store of this type cannot alias them and they stay in registers (21
// instructions, 0.80). Everything else reads and writes the framebuffer as
// bytes, which may access an object of any type.
enum class Pixel : uint8_t {};

struct DrawState {
    uint8_t* pixels = nullptr;  // framebuffer of the current graphics mode, or null
    int32_t width = 0;          // pixels across
    int32_t height = 0;
    int32_t pitch = 0;     // bytes from the start of one row to the next (>= width)
    int32_t origin_x = 0;  // viewport origin, physical
    int32_t origin_y = 0;
    int32_t clip_left = 0;  // clip rectangle, physical: [left, left + width)
    int32_t clip_top = 0;
    uint32_t clip_width = 0;  // 0 in text mode: nothing is drawn
    uint32_t clip_height = 0;
    uint8_t colour = 15;
    uint8_t colour_mask = 15;  // number of colours less one
    int16_t pen_x = 0;
    int16_t pen_y = 0;
    int16_t text_height = 0;
    int16_t text_width = 0;
};

extern DrawState state;

}  // namespace gfx

inline int16_t set_colour(int16_t colour) {
    const int16_t previous = gfx::state.colour;
    gfx::state.colour = static_cast<uint8_t>(colour & gfx::state.colour_mask);
    return previous;
}

inline void setpixel(int16_t x, int16_t y) {
    gfx::DrawState& s = gfx::state;
    const int32_t px = x + s.origin_x;
    const int32_t py = y + s.origin_y;
    if (static_cast<uint32_t>(px - s.clip_left) < s.clip_width &&
        static_cast<uint32_t>(py - s.clip_top) < s.clip_height)
        reinterpret_cast<gfx::Pixel*>(s.pixels)[py * s.pitch + px] = static_cast<gfx::Pixel>(s.colour);
}
