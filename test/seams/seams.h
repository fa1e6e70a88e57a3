// Test seams: what a machine cannot do on demand, replaced for tests only.
// The seams wrap the platform's run-time and adapter calls at link time
// (ld --wrap), so the shipped program carries none of them; reset() puts
// everything back.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Display;

namespace seams {

// Back to real behaviour: real clock, real keyboard, every mode accepted,
// allocations real, adapter code 7, console to standard output, random15 at
// seed 1, text mode in force, headless display, no run status, counters cleared.
void reset();

// Virtual clock: every clock_ms reading advances by step_ms; sleeps and delays
// return at once and advance the clock by their length; clock_peek_ms reads it
// and leaves it where it is.
void use_virtual_clock(uint32_t step_ms);
void set_clock_step(uint32_t step_ms);
uint32_t clock_readings();

// Under the virtual clock, the thread CPU time (thread_cpu_ns) advances by
// this share of every step of the clock: 1 (the default) for a thread alone
// on an idle core, less for one that shares its core. monotonic_ns follows
// the virtual clock too.
void set_thread_cpu_share(double share);

// wait_key returns these codes in order, then 13 for every later call.
void script_keys(const std::vector<int>& keys);
int keys_read();

// select_mode refuses this mode number (returns 0, previous mode stays).
void refuse_mode(int16_t mode);

// The nth allocate_image from now (1 = the next one) returns null.
void fail_allocation(int nth);

// A display's room for its library (SDL, libchafa) cannot be had from the
// nth holding from now on (1 = the next one); 0 gives it again.
void starve_display_room(long nth);

// The vector build the drawing's row loops run (by default the widest this
// CPU has). False, and nothing changed, when the CPU cannot run it.
enum class Vectors { baseline, avx2, avx512 };
bool use_vectors(Vectors v);

// The nth operator new from now (1 = the next one) fails with std::bad_alloc,
// and how many there were since the program started (tests only: the
// counting operator new is in pt_call_counts).
void fail_new(long nth);
long news();

// The adapter code mode_info reports.
void set_adapter(int16_t code);

// The calendar time calendar_time gives (real time when never set).
void set_calendar_time(std::time_t when);

// Console output goes into a string instead of standard output.
void capture_console();
const std::string& console_text();
void clear_console();

// What the program waited for, in order.
struct Wait {
    enum Kind { sleep_seconds, delay_ms, key } kind;
    int32_t amount;  // seconds, milliseconds, or the key code returned
};
const std::vector<Wait>& waits();

// Called at every wait, before it returns (a test can look at the screen).
void on_wait(std::function<void(const Wait&)> hook);

// Called at every clock_ms reading, before the clock moves on.
void on_clock_reading(std::function<void()> hook);

// Called at every select_mode, before the mode is set.
void on_select_mode(std::function<void(int16_t mode)> hook);

// Modes asked for with select_mode, in order, with their results.
struct ModeCall {
    int16_t mode;
    int16_t result;
};
const std::vector<ModeCall>& mode_calls();

// Calls of the drawing operations since reset(), counted by the pt_call_counts
// wrappers (linked into the tests, not the benchmarks).
struct Calls {
    long putimage = 0;
    long grab_image = 0;
    long rectangle = 0;
    long ellipse = 0;
    long lineto = 0;
    long fill_from = 0;
    long draw_text = 0;
};
Calls& calls();

// Planted faults, through the same wrappers: while one is set, its drawing
// call goes to it in place of the library, with the library's own function to
// call or not. reset() clears them.
using RectangleCall = int16_t (*)(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
using PutimageCall = void (*)(int16_t x, int16_t y, const uint8_t* image, int16_t action);
using LinetoCall = void (*)(int16_t x, int16_t y);
struct Faults {
    std::function<int16_t(RectangleCall real, int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2)>
        rectangle, ellipse;
    std::function<void(PutimageCall real, int16_t x, int16_t y, const uint8_t* image, int16_t action)> putimage;
    std::function<void(LinetoCall real, int16_t x, int16_t y)> lineto;
};
Faults& faults();

// The screen of the current graphics mode (null in text mode): rows of
// screen_width() pixels, screen_pitch() bytes apart.
const uint8_t* framebuffer();
int screen_width();
int screen_height();
int screen_pitch();
// The screen's rows packed (width bytes apart), as an image's rows are; empty
// in text mode.
std::vector<uint8_t> screen_pixels();
uint8_t pixel(int x, int y);  // physical coordinates; 0xFF outside the screen

// Tests and benchmarks: this display is the one in use until the next
// reset(); the one it replaces is hidden and handed back.
std::unique_ptr<Display> use_display(std::unique_ptr<Display> display);

}  // namespace seams
