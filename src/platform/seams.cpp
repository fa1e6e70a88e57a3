// The test seams.
#include "seams.h"

#include <cstdio>

#include "adapter.h"
#include "graphics.h"
#include "seam_state.h"
#include "spans.h"

namespace seams {

namespace detail {

// One instance for the whole process: what a test sets here stays set for later programs until
// reset() is called.
State state;

void note_wait(Wait::Kind kind, int32_t amount) {
    const Wait wait{kind, amount};
    // Recorded before the hook runs, so a hook that looks at waits() finds its own wait as the
    // last entry.
    state.waits.push_back(wait);
    if (state.wait_hook) state.wait_hook(wait);
}

}  // namespace detail

using detail::state;

void reset() {
    // A fresh State also drops the hooks, the scripted keys and the recorded waits; a reference
    // from calls() or waits() stays valid but now sees empty contents.
    state = detail::State{};
    detail::reset_random();
    detail::reset_keyboard();
    detail::reset_display();
    gfx::reset_adapter();
    // The vector choice lives outside State, so what use_vectors set has to be put back
    // separately.
    gfx::spans::isa = gfx::spans::best_isa();
}

void use_virtual_clock(uint32_t step_ms) {
    state.virtual_clock = true;
    state.clock_step = step_ms;
}
void set_clock_step(uint32_t step_ms) { state.clock_step = step_ms; }
uint32_t clock_readings() { return state.readings; }

void script_keys(const std::vector<int>& keys) {
    state.scripted_keys = true;
    state.keys = keys;
    // A new script starts at its first key, and keys_read() counts from 0 again.
    state.next_key = 0;
}
int keys_read() { return static_cast<int>(state.next_key); }

void refuse_mode(int16_t mode) { state.refused_modes.push_back(mode); }
void fail_allocation(int nth) { state.fail_nth = nth; }
bool use_vectors(Vectors v) {
    const gfx::spans::Isa isa = v == Vectors::avx512 ? gfx::spans::Isa::avx512
                                : v == Vectors::avx2 ? gfx::spans::Isa::avx2
                                                     : gfx::spans::Isa::baseline;
    // An unsupported set leaves the current one in use, so a test can skip on false without
    // restoring anything.
    if (!gfx::spans::isa_supported(isa)) return false;
    gfx::spans::isa = isa;
    return true;
}
void set_adapter(int16_t code) { state.adapter = code; }

void set_calendar_time(std::time_t when) {
    state.fixed_time = true;
    state.when = when;
}

void capture_console() { state.capture = true; }
const std::string& console_text() { return state.console; }
void clear_console() { state.console.clear(); }

const std::vector<Wait>& waits() { return state.waits; }
void on_wait(std::function<void(const Wait&)> hook) { state.wait_hook = std::move(hook); }
void on_select_mode(std::function<void(int16_t)> hook) { state.select_hook = std::move(hook); }
const std::vector<ModeCall>& mode_calls() { return state.mode_calls; }
Calls& calls() { return state.calls; }

const uint8_t* framebuffer() { return gfx::current_mode() ? gfx::state.pixels : nullptr; }
int screen_width() { return gfx::current_mode() ? gfx::state.width : 0; }
int screen_height() { return gfx::current_mode() ? gfx::state.height : 0; }

uint8_t pixel(int x, int y) {
    // 0xFF also answers for text mode and for points off the screen.
    if (!gfx::current_mode() || x < 0 || y < 0 || x >= gfx::state.width || y >= gfx::state.height) return 0xFF;
    // Rows lie one after another: at width 320, pixel (3, 2) is byte 2 * 320 + 3 = 643.
    return gfx::state.pixels[y * gfx::state.width + x];
}

bool write_ppm(const std::string& path) {
    if (!gfx::current_mode()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const int w = gfx::state.width, h = gfx::state.height;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const uint32_t* pal = gfx::palette();
    for (int i = 0; i < w * h; ++i) {
        const uint32_t c = pal[gfx::state.pixels[i]];
        // The palette entry holds red in bits 16 to 23, then green, then blue: 0x123456 is written
        // as 0x12, 0x34, 0x56.
        const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                      static_cast<unsigned char>(c)};
        std::fwrite(rgb, 1, 3, f);
    }
    // Closing flushes the buffered bytes, so a failure of that last write is reported too.
    return std::fclose(f) == 0;
}

}  // namespace seams
