// The adapter: its modes, the framebuffer, the palette, and the parts of the
// drawing state that are not drawing (mode, colour, viewport, text size).
#include "platform/draw/adapter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/display/display.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"

namespace gfx {

// Switches the screen between the start-up text mode and the graphics modes in a fixed table, and
// holds the framebuffer, palette and drawing state that go with the choice. select_mode drives it:
// it looks the mode up, has the display show that size, gets a cleared framebuffer, then loads the
// palette, resets the drawing state and presents the first frame. The drawing state here is shared
// with the drawing code, which reads its pixels, pitch, origin and clip. The mode in force, the
// framebuffer and the state's pixel pointer must change together, because present_screen reads the
// size from one and the pixels from another.
DrawState state;

namespace {

constexpr ModeDescription modes[] = {
    {mode_640x480x16, 640, 480, 80, 30, 16, 4},    {mode_640x480x256, 640, 480, 80, 30, 256, 8},
    {mode_800x600x16, 800, 600, 100, 40, 16, 4},   {mode_800x600x256, 800, 600, 100, 40, 256, 8},
    {mode_1024x768x16, 1024, 768, 128, 50, 16, 4}, {mode_1024x768x256, 1024, 768, 128, 50, 256, 8},
};

constexpr int16_t adapter_svga = 7;
constexpr int16_t adapter_memory_kb = 1024;
constexpr int16_t monitor_analog_colour = 6;

// Points into the modes table, which has static storage, so the pointer stays valid for the whole
// run.
const ModeDescription* mode_in_force = nullptr;  // null: start-up text mode

// Memory from std::aligned_alloc must go back through std::free; the default delete[] of a
// unique_ptr array would be undefined behaviour.
struct AlignedFree {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
std::unique_ptr<uint8_t[], AlignedFree> framebuffer;
size_t framebuffer_bytes = 0;

// A cleared screen of this many bytes, on the framebuffer boundary; false
// when the memory cannot be had (the old screen then stays).
bool allocate_framebuffer(size_t bytes) {
    // A mode of the same size reuses the buffer: 640 x 480 in 16 and in 256 colours both need 704
    // * 480 = 337920 bytes.
    if (bytes != framebuffer_bytes) {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 337920
        // bytes become 83 * 4096 = 339968. Only the unrounded size is remembered, since that is
        // what the next request is compared with.
        const size_t rounded = (bytes + framebuffer_alignment - 1) / framebuffer_alignment * framebuffer_alignment;
        auto* p = static_cast<uint8_t*>(std::aligned_alloc(framebuffer_alignment, rounded));
        if (p == nullptr) return false;
        // The old buffer is freed here, so state.pixels dangles until reset_drawing_state stores
        // the new address.
        framebuffer.reset(p);
        framebuffer_bytes = bytes;
    }
    std::fill_n(framebuffer.get(), bytes, uint8_t{0});
    return true;
}

uint32_t palette_rgb[256];
std::chrono::steady_clock::time_point last_present{};

// Packs components of 0..63 as 0x00RRGGBB. Adding 31 before the division rounds to nearest: 42
// gives 10741 / 63 = 170, and 63 gives exactly 255.
uint32_t rgb6(int r, int g, int b) {
    auto to8 = [](int v) { return static_cast<uint32_t>((v * 255 + 31) / 63); };
    return to8(r) << 16 | to8(g) << 8 | to8(b);
}

// The standard 16 EGA/VGA colours at 0-15; in 256 colours 16 is black, then the
// usual VGA default ramps: a grey ramp, then 3 intensities x 3 saturations x 24
// hues around the colour wheel, and black at the end.
void load_palette(int colours) {
    static constexpr int ega[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    for (int i = 0; i < 16; ++i) palette_rgb[i] = rgb6(ega[i][0], ega[i][1], ega[i][2]);
    // The table is shared by all modes, so entries left by an earlier 256-colour mode are blacked
    // out before a 16-colour mode returns early.
    for (int i = 16; i < 256; ++i) palette_rgb[i] = 0;
    if (colours != 256) return;

    static constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 1; i < 16; ++i) palette_rgb[16 + i] = rgb6(greys[i], greys[i], greys[i]);

    // Five component levels per intensity and saturation, low to high.
    static constexpr int levels[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
    };
    // Nine blocks of 24 hues start at 32 and end at 32 + 216 - 1 = 247.
    int index = 32;
    for (const auto& intensity : levels) {
        for (const auto& lv : intensity) {
            // Blue to magenta to red to yellow to green to cyan and back.
            for (int h = 0; h < 24; ++h) {
                // Six segments of four steps: one component moves while the other two stay at
                // their extremes. k stops at 3 because the next segment's first step supplies the
                // end level, so no hue appears twice in a row. For h = 5 in the first block, seg 1
                // and k 1 give r 63, g 0, b 47.
                const int seg = h / 4, k = h % 4;
                int r = 0, g = 0, b = 0;
                switch (seg) {
                    case 0: r = lv[k], g = lv[0], b = lv[4]; break;
                    case 1: r = lv[4], g = lv[0], b = lv[4 - k]; break;
                    case 2: r = lv[4], g = lv[k], b = lv[0]; break;
                    case 3: r = lv[4 - k], g = lv[4], b = lv[0]; break;
                    case 4: r = lv[0], g = lv[4], b = lv[k]; break;
                    default: r = lv[0], g = lv[4 - k], b = lv[4]; break;
                }
                palette_rgb[index++] = rgb6(r, g, b);
            }
        }
    }
    // 248..255 stay black.
}

// One and a half times the height of a text row, rounded down: 480 / 30 = 16 gives 24, and 600 /
// 40 = 15 gives 22.
int16_t default_text_height(const ModeDescription& m) {
    return static_cast<int16_t>((3 * m.height) / (2 * m.text_rows));
}

// Multiplies before dividing, in int, so that only the final result is truncated. At 640 x 480
// with height 24 it is 230400 / 15360 = 15.
int16_t default_text_width(const ModeDescription& m, int16_t height) {
    return static_cast<int16_t>((m.width * height * 15) / (32 * m.height));
}

// Starts from a fresh DrawState, so any earlier view, colour or text size is lost. For a graphics
// mode the framebuffer must already be allocated, because its address is copied here.
void reset_drawing_state(const ModeDescription* m) {
    state = DrawState{};
    if (m == nullptr) {
        state.colour_mask = 15;
        return;
    }
    state.pixels = framebuffer.get();
    state.width = m->width;
    state.height = m->height;
    state.pitch = row_pitch(m->width);
    state.clip_width = static_cast<uint32_t>(m->width);
    state.clip_height = static_cast<uint32_t>(m->height);
    // The colour counts are powers of two, so count - 1 is a bit mask: 15 or 255.
    state.colour_mask = static_cast<uint8_t>(m->colours - 1);
    state.colour = 15;
    state.text_height = default_text_height(*m);
    state.text_width = default_text_width(*m, state.text_height);
}

}  // namespace

const ModeDescription* find_mode(int16_t mode) {
    for (const ModeDescription& m : modes)
        if (m.mode == mode) return &m;
    return nullptr;
}

const ModeDescription* current_mode() { return mode_in_force; }

int32_t pitch() { return mode_in_force != nullptr ? state.pitch : 0; }

const uint32_t* palette() { return palette_rgb; }

void present_screen(bool force) {
    if (mode_in_force == nullptr) return;
    Display& display = current_display();
    const auto now = std::chrono::steady_clock::now();
    // A call that comes too early is dropped, not queued; the change shows only at a later call,
    // so a final frame needs force.
    if (!force && now - last_present < display.frame_interval()) return;
    last_present = now;
    display.set_status(current_status(mode_in_force->width, mode_in_force->height, mode_in_force->colours));
    display.present(state.pixels, mode_in_force->width, mode_in_force->height, state.pitch, palette_rgb);
}

void reset_adapter() {
    mode_in_force = nullptr;
    // The buffer goes before the state is reset, so nothing may draw between these steps.
    framebuffer.reset();
    framebuffer_bytes = 0;
    reset_drawing_state(nullptr);
}

namespace {

bool show_mode(const ModeDescription& m) {
    char title[48];
    std::snprintf(title, sizeof title, "PIXTIMER %d x %d x %d", m.width, m.height, m.colours);
    return current_display().show(m.width, m.height, title);
}

}  // namespace

}  // namespace gfx

int16_t select_mode(int16_t mode) {
    if (mode == mode_text_startup) {
        // The last frame must go out while the mode is still in force, since present_screen does
        // nothing in text mode. The framebuffer itself is kept for a later mode of the same size.
        gfx::present_screen(true);
        current_display().hide();
        gfx::mode_in_force = nullptr;
        gfx::reset_drawing_state(nullptr);
        return 1;
    }
    const gfx::ModeDescription* m = gfx::find_mode(mode);
    if (m == nullptr) return 0;
    if (!gfx::show_mode(*m)) {
        // The display could not show the new size: put the old one back.
        if (gfx::mode_in_force != nullptr) gfx::show_mode(*gfx::mode_in_force);
        return 0;
    }
    // The display already shows the new size here, so a failed allocation has to undo that; the
    // old mode, buffer and drawing state are still untouched.
    if (!gfx::allocate_framebuffer(static_cast<size_t>(gfx::row_pitch(m->width)) * static_cast<size_t>(m->height))) {
        if (gfx::mode_in_force != nullptr)
            gfx::show_mode(*gfx::mode_in_force);
        else
            current_display().hide();
        return 0;
    }
    gfx::mode_in_force = m;
    gfx::load_palette(m->colours);
    gfx::reset_drawing_state(m);
    // Comes last because it reads the mode, the palette and the state set just above; forced, so
    // the cleared screen appears whatever the frame interval.
    gfx::present_screen(true);
    return 1;
}

ModeInfo* mode_info(ModeInfo* info) {
    if (info == nullptr) return nullptr;
    const gfx::ModeDescription* m = gfx::mode_in_force;
    if (m != nullptr) {
        *info = {m->width,
                 m->height,
                 m->text_columns,
                 m->text_rows,
                 m->colours,
                 m->bits_per_pixel,
                 1,
                 m->mode,
                 gfx::adapter_svga,
                 gfx::monitor_analog_colour,
                 gfx::adapter_memory_kb};
    } else {
        // The start-up text mode: 80 x 25 characters in 16 colours, no pixels
        // that the library can draw.
        *info = {0, 0, 80, 25, 16, 4, 8, 3, gfx::adapter_svga, gfx::monitor_analog_colour, gfx::adapter_memory_kb};
    }
    return info;
}

int16_t get_colour() { return gfx::state.colour; }

void set_text_size(int16_t height, int16_t width) {
    // -32768 has no positive counterpart in int16_t, so it becomes 32767; other negative sizes
    // just lose their sign.
    auto magnitude = [](int16_t v) { return static_cast<int16_t>(v < 0 ? (v == INT16_MIN ? INT16_MAX : -v) : v); };
    gfx::state.text_height = magnitude(height);
    gfx::state.text_width = magnitude(width);
}

TextSettings* get_text_settings(TextSettings* settings) {
    if (settings == nullptr) return nullptr;
    *settings = {1, 0, 0, gfx::state.text_height, gfx::state.text_width, 0, 0, 0};
    return settings;
}

void set_view(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    gfx::DrawState& s = gfx::state;
    if (gfx::mode_in_force == nullptr) return;
    const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
    const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    // The origin stays at the requested corner even off the screen; only the clip is cut. A view
    // from x -10 to 99 has origin -10, clip_left 0 and clip_width 100.
    s.origin_x = left;
    s.origin_y = top;
    const int32_t cl = std::max(left, 0), cr = std::min(right, s.width - 1);
    const int32_t ct = std::max(top, 0), cb = std::min(bottom, s.height - 1);
    s.clip_left = cl;
    s.clip_top = ct;
    // A view wholly off the screen gets width 0, which can_draw refuses: x 700..800 on a 640-wide
    // screen gives cl 700 and cr 639. Without the test the negative difference would wrap to a
    // huge unsigned width.
    s.clip_width = cr >= cl ? static_cast<uint32_t>(cr - cl + 1) : 0;
    s.clip_height = cb >= ct ? static_cast<uint32_t>(cb - ct + 1) : 0;
}
