// The test seams: their state, and the wrappers that ld --wrap puts in front of
// the platform's run-time and adapter calls in the programs that link them.
#include "seams.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/display/display.h"
#include "platform/display/status.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/draw/spans.h"
#include "platform/host/thread_clock.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/image_memory.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/random.h"

namespace seams {

namespace {

// A display the developer chose for their own runs is not the tests' choice:
// each test picks its display itself.
[[maybe_unused]] const bool display_choice_cleared = (unsetenv("PIXTIMER_DISPLAY"), true);

// The initialisers define the unplanted behaviour: reset() assigns a fresh State, so a new field
// needs a default that leaves its seam off. Nothing here is locked, so a value that display
// threads also touch belongs with the atomics below.
struct State {
    bool virtual_clock = false;
    uint32_t clock_step = 0;
    uint32_t virtual_now = 0;
    uint32_t readings = 0;
    double cpu_share = 1.0;
    // Kept as a fraction of milliseconds so that small shares add up: steps of 1 ms at a share of
    // 0.3 give 0.3, 0.6, 0.9 instead of being cut to zero each time.
    double cpu_ms = 0;         // the thread CPU time of the virtual clock
    uint32_t cpu_seen_at = 0;  // virtual_now when cpu_ms was last brought up to date

    bool scripted_keys = false;
    std::vector<int> keys;
    // Index of the next code to hand out, which makes it also the number already read. It stops at
    // keys.size() once the script is used up.
    size_t next_key = 0;

    std::vector<int16_t> refused_modes;
    int fail_nth = 0;  // 0: no allocation fails
    int16_t adapter = 7;

    bool fixed_time = false;
    std::time_t when = 0;

    bool capture = false;
    std::string console;

    std::vector<Wait> waits;
    std::function<void(const Wait&)> wait_hook;
    std::function<void(int16_t)> select_hook;
    std::function<void()> clock_hook;
    std::vector<ModeCall> mode_calls;
};

State state;

// Held by the display threads too: apart from the state, and atomic.
std::atomic<long> room_holdings_left{0};  // 0: the room is never refused
// Set once the nth holding has been refused, so that every later one is refused too, until
// starve_display_room is called again.
std::atomic<bool> room_starved{false};

// The wait is logged before the hook runs, so a hook that looks at waits() finds its own wait
// last. The hook gets the local copy and not the vector's element, which a further push_back could
// move.
void note_wait(Wait::Kind kind, int32_t amount) {
    const Wait wait{kind, amount};
    state.waits.push_back(wait);
    if (state.wait_hook) state.wait_hook(wait);
}

}  // namespace

// The counters are a local static, built at the first call, so code that runs during static
// initialisation can use them whatever the link order.
Calls& calls() {
    static Calls counts;
    return counts;
}

Faults& faults() {
    static Faults planted;
    return planted;
}

// The state goes first, which drops the hooks and the virtual clock, so the calls after it run
// without a test's hook firing. The display that replace_display hands back is not kept and is
// destroyed at the end of that statement.
void reset() {
    state = State{};
    starve_display_room(0);
    calls() = Calls{};
    faults() = Faults{};
    reset_random15();
    reset_keyboard();
    status_reset();
    replace_display(make_headless_display());
    gfx::reset_adapter();
    gfx::spans::isa = gfx::spans::best_isa();
}

// Sets only the step and the switch. The time itself starts at 0 after reset(), and a second call
// in the same test carries on from where the clock stands.
void use_virtual_clock(uint32_t step_ms) {
    state.virtual_clock = true;
    state.clock_step = step_ms;
}
void set_thread_cpu_share(double share) { state.cpu_share = share; }
void set_clock_step(uint32_t step_ms) { state.clock_step = step_ms; }
uint32_t clock_readings() { return state.readings; }

// Starts the script again from its first code, discarding what was left of an earlier one. An
// empty list is valid: every read then gives 13 at once.
void script_keys(const std::vector<int>& keys) {
    state.scripted_keys = true;
    state.keys = keys;
    state.next_key = 0;
}
// Counts only codes taken from the script; the 13s given after its end do not raise it.
int keys_read() { return static_cast<int>(state.next_key); }

void refuse_mode(int16_t mode) { state.refused_modes.push_back(mode); }
void fail_allocation(int nth) { state.fail_nth = nth; }

// Clears the latch as well as setting the count, so 0 both ends a shortage in force and cancels
// one still to come.
void starve_display_room(long nth) {
    room_starved = false;
    room_holdings_left = nth;
}
bool use_vectors(Vectors v) {
    const gfx::spans::Isa isa = v == Vectors::avx512 ? gfx::spans::Isa::avx512
                                : v == Vectors::avx2 ? gfx::spans::Isa::avx2
                                                     : gfx::spans::Isa::baseline;
    // The check comes before the assignment because running instructions the CPU lacks would end
    // the process with an illegal instruction.
    if (!gfx::spans::isa_supported(isa)) return false;
    gfx::spans::isa = isa;
    return true;
}
void set_adapter(int16_t code) { state.adapter = code; }

void set_calendar_time(std::time_t when) {
    state.fixed_time = true;
    state.when = when;
}

// Text captured earlier is kept; clear_console() empties it.
void capture_console() {
    state.capture = true;
    state.console.reserve(1 << 16);  // no allocation of the capture's own in the middle of a run
}
const std::string& console_text() { return state.console; }
void clear_console() { state.console.clear(); }

const std::vector<Wait>& waits() { return state.waits; }
void on_wait(std::function<void(const Wait&)> hook) { state.wait_hook = std::move(hook); }
void on_select_mode(std::function<void(int16_t)> hook) { state.select_hook = std::move(hook); }
void on_clock_reading(std::function<void()> hook) { state.clock_hook = std::move(hook); }
const std::vector<ModeCall>& mode_calls() { return state.mode_calls; }

// Points into the live screen, so its contents change with later drawing. A test that compares
// before and after needs the copy from screen_pixels().
const uint8_t* framebuffer() { return gfx::current_mode() ? gfx::state.pixels : nullptr; }
int screen_width() { return gfx::current_mode() ? gfx::state.width : 0; }
int screen_height() { return gfx::current_mode() ? gfx::state.height : 0; }
int screen_pitch() { return gfx::pitch(); }

// Steps through the source by pitch but copies only width bytes of each row, so pixel (x, y) ends
// up at y * width + x. With a width of 640 and a pitch of 704, the last 64 bytes of each row would
// be left out.
std::vector<uint8_t> screen_pixels() {
    std::vector<uint8_t> packed;
    if (!gfx::current_mode()) return packed;
    const auto w = static_cast<size_t>(gfx::state.width);
    packed.reserve(w * static_cast<size_t>(gfx::state.height));
    for (int y = 0; y < gfx::state.height; ++y) {
        const uint8_t* row = gfx::state.pixels + static_cast<ptrdiff_t>(y) * gfx::state.pitch;
        packed.insert(packed.end(), row, row + w);
    }
    return packed;
}

// The bounds are tested before the read, so a test may probe just past an edge. Text mode gives
// 0xFF too, and a stored pixel of value 255 reads the same.
uint8_t pixel(int x, int y) {
    if (!gfx::current_mode() || x < 0 || y < 0 || x >= gfx::state.width || y >= gfx::state.height) return 0xFF;
    return gfx::state.pixels[y * gfx::state.pitch + x];
}

std::unique_ptr<Display> use_display(std::unique_ptr<Display> display) { return replace_display(std::move(display)); }

}  // namespace seams

// ---- the wrappers -----------------------------------------------------------
// Each pair names the real function (__real_ + its C name) and the wrapper the
// linker calls instead (__wrap_ + its C name). CMakeLists.txt lists the names
// once and generates a table that refers to both of each pair, so a function
// renamed or a wrapper missing fails the link rather than a seam going quiet.

using seams::state;
using seams::Wait;

uint32_t real_clock_ms() __asm__("__real_clock_ms");
uint32_t wrap_clock_ms() __asm__("__wrap_clock_ms");
// Readings are counted and the hook is called under the real clock as well. The mode is tested
// after the hook, so a hook that turns the virtual clock on affects this very reading. The step is
// added before returning: from 0 with a step of 5, the first reading is 5 and the second 10.
uint32_t wrap_clock_ms() {
    ++state.readings;
    if (state.clock_hook) state.clock_hook();
    if (!state.virtual_clock) return real_clock_ms();
    service_display();
    return state.virtual_now += state.clock_step;
}

uint32_t real_clock_peek_ms() __asm__("__real_clock_peek_ms");
uint32_t wrap_clock_peek_ms() __asm__("__wrap_clock_peek_ms");
// Neither counts as a reading nor calls the clock hook, so peeking does not disturb what a test
// measures through clock_readings().
uint32_t wrap_clock_peek_ms() { return state.virtual_clock ? state.virtual_now : real_clock_peek_ms(); }

void real_sleep_whole_seconds(int32_t n) __asm__("__real_sleep_whole_seconds");
void wrap_sleep_whole_seconds(int32_t n) __asm__("__wrap_sleep_whole_seconds");
// The wait is noted before the time moves, so a hook that peeks at the virtual clock sees the
// moment the sleep began. A sleep of 2 then adds 2000 ms; zero or negative lengths are logged but
// never turn the clock back.
void wrap_sleep_whole_seconds(int32_t n) {
    seams::note_wait(Wait::sleep_seconds, n);
    if (!state.virtual_clock) return real_sleep_whole_seconds(n);
    if (n > 0) state.virtual_now += static_cast<uint32_t>(n) * 1000u;
}

void real_delay_ms(int32_t ms) __asm__("__real_delay_ms");
void wrap_delay_ms(int32_t ms) __asm__("__wrap_delay_ms");
void wrap_delay_ms(int32_t ms) {
    seams::note_wait(Wait::delay_ms, ms);
    if (!state.virtual_clock) return real_delay_ms(ms);
    if (ms > 0) state.virtual_now += static_cast<uint32_t>(ms);
}

int real_read_key_press() __asm__("__real_read_key_press");
int wrap_read_key_press() __asm__("__wrap_read_key_press");
// Here the wait is noted last, since its amount is the code that was read. The hook therefore runs
// when the key is already taken but before the caller has it. The virtual clock does not move for
// a key.
int wrap_read_key_press() {
    int code;
    if (state.scripted_keys) {
        service_display(true);
        // Past the end of the script the read still returns, so a program that asks for more keys
        // than expected runs on instead of blocking the test.
        code = state.next_key < state.keys.size() ? state.keys[state.next_key++] : 13;
    } else {
        code = real_read_key_press();
    }
    seams::note_wait(Wait::key, code);
    return code;
}

extern "C" void real_console_vprint(const char* format, va_list args) __asm__("__real_console_vprint");
void wrap_console_vprint(const char* format, va_list args) __asm__("__wrap_console_vprint");
// Formats in two passes: the first only measures, the second writes at the end of the captured
// text. The measuring pass works on a copy because vsnprintf uses up the va_list it is given.
void wrap_console_vprint(const char* format, va_list args) {
    if (!state.capture) return real_console_vprint(format, args);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative result is a formatting error and zero is empty output; both leave the captured
    // text as it was.
    if (n <= 0) return;
    const size_t old = state.console.size();
    // One byte more than the text is needed, because vsnprintf also writes a terminating null; the
    // last resize drops it. With 10 characters held and 2 to add, the string grows to 13 and is
    // cut back to 12.
    state.console.resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(state.console.data() + old, static_cast<size_t>(n) + 1, format, args);
    state.console.resize(old + static_cast<size_t>(n));
}

void wrap_console_print(const char* format, ...) __asm__("__wrap_console_print");
// Calls the wrapper above directly, so printing is captured, or passed on, by the same test of
// state.capture.
void wrap_console_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    wrap_console_vprint(format, args);
    va_end(args);
}

std::time_t real_calendar_time() __asm__("__real_calendar_time");
std::time_t wrap_calendar_time() __asm__("__wrap_calendar_time");
std::time_t wrap_calendar_time() { return state.fixed_time ? state.when : real_calendar_time(); }

uint8_t* real_image_memory(int32_t bytes) __asm__("__real_image_memory");
uint8_t* wrap_image_memory(int32_t bytes) __asm__("__wrap_image_memory");
uint8_t* wrap_image_memory(int32_t bytes) {
    // Counts down only while positive and fails once: set to 2, the first call leaves 1 and
    // succeeds, the second reaches 0 and returns null, and later calls skip the countdown.
    if (state.fail_nth > 0 && --state.fail_nth == 0) return nullptr;
    return real_image_memory(bytes);
}

extern "C" void* real_display_room_map(size_t bytes) __asm__("__real_display_room_map");
void* wrap_display_room_map(size_t bytes) __asm__("__wrap_display_room_map");
// May run on several threads at once. The exchange loop gives each caller its own value of the
// count, so exactly one sees 1 and starts the shortage. Set to 2, the first holding takes 2 and is
// granted, the second takes 1 and is refused. A count of 0 skips the loop and grants the room.
void* wrap_display_room_map(size_t bytes) {
    if (seams::room_starved) return nullptr;
    long left = seams::room_holdings_left.load();
    while (left > 0 && !seams::room_holdings_left.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        seams::room_starved = true;
        return nullptr;
    }
    return real_display_room_map(bytes);
}

int16_t real_select_mode(int16_t mode) __asm__("__real_select_mode");
int16_t wrap_select_mode(int16_t mode) __asm__("__wrap_select_mode");
// The hook runs before the refusals are searched, so it can still refuse the mode being asked for.
// A refused mode never reaches the real function, which is why the previous mode stays in force.
// Refused calls are logged as well, with result 0.
int16_t wrap_select_mode(int16_t mode) {
    if (state.select_hook) state.select_hook(mode);
    const bool refused =
        std::find(state.refused_modes.begin(), state.refused_modes.end(), mode) != state.refused_modes.end();
    const int16_t result = refused ? int16_t{0} : real_select_mode(mode);
    state.mode_calls.push_back({mode, result});
    return result;
}

ModeInfo* real_mode_info(ModeInfo* info) __asm__("__real_mode_info");
ModeInfo* wrap_mode_info(ModeInfo* info) __asm__("__wrap_mode_info");
// The real function fills in everything first; only the adapter code is then overwritten, and a
// null result is passed on untouched.
ModeInfo* wrap_mode_info(ModeInfo* info) {
    ModeInfo* filled = real_mode_info(info);
    if (filled != nullptr) filled->adapter = state.adapter;
    return filled;
}

extern "C" int64_t real_monotonic_ns() __asm__("__real_monotonic_ns");
extern "C" int64_t wrap_monotonic_ns() __asm__("__wrap_monotonic_ns");
extern "C" int64_t wrap_monotonic_ns() {
    // Widened to 64 bits before multiplying: 5000 ms is 5,000,000,000 ns, which does not fit in 32
    // bits.
    return state.virtual_clock ? static_cast<int64_t>(state.virtual_now) * 1000000 : real_monotonic_ns();
}

extern "C" int64_t real_thread_cpu_ns() __asm__("__real_thread_cpu_ns");
extern "C" int64_t wrap_thread_cpu_ns() __asm__("__wrap_thread_cpu_ns");
// Charges the virtual time since the previous call at the share now set: 10 ms at 0.5 adds 5 ms,
// returned as 5,000,000 ns. A changed share thus applies to the whole span not yet charged. Two
// calls with no clock movement between them give the same value.
extern "C" int64_t wrap_thread_cpu_ns() {
    if (!state.virtual_clock) return real_thread_cpu_ns();
    state.cpu_ms += static_cast<double>(state.virtual_now - state.cpu_seen_at) * state.cpu_share;
    state.cpu_seen_at = state.virtual_now;
    return static_cast<int64_t>(state.cpu_ms * 1e6);
}
