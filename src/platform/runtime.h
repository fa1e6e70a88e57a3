// Run-time services: clock, waits, keyboard, random numbers, console, program
// exit, calendar time and image buffer memory.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

// Milliseconds since the program started (monotonic clock).
uint32_t clock_ms();

// The same clock read without serving the display and without counting as a
// reading of the benchmark: the displays' own time keeping (the status).
uint32_t clock_peek_ms();

// Hands the display the screen (at most about 60 times a second; force: now)
// and ends the run when the user closed the display. The clock readings and
// the waits call it; so may anything that waits on its own.
void service_display(bool force = false);

// Wait n whole seconds (nothing for n <= 0); the window stays responsive.
void sleep_seconds(int32_t n);

// Wait about ms milliseconds (nothing for ms <= 0).
void delay_ms(int32_t ms);

// One key press, no echo: from the window when one is open and from the
// terminal. An extended key gives 0, and its scan code comes with the next
// call. At the end of a non-terminal standard input it returns 13 at once.
int wait_key();

// 0..32767 from the fixed linear congruential generator, seed 1, never reseeded.
int random15();

// Formatted console output (standard output, or the test capture).
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_vprint(const char* format, va_list args);

// Text from outside (a file name) as the console may show it: control bytes
// as visible \xNN escapes, so that a name cannot clear the screen or set
// the terminal's title.
std::string visible_text(const std::string& text);

// True once a write to the console failed (a full disk, a closed pipe), with
// the error of the first failure.
bool console_failed(int* error);

// Ends the program with this exit code: thrown as ProgramExit, caught by main
// (and by tests), so destructors close what is open on the way out. The
// reason, when given, says why a run stopped early ("Window closed").
struct ProgramExit {
    int code;
    const char* reason = nullptr;
};
[[noreturn]] void exit_program(int code, const char* reason = nullptr);

// The exit code of a run whose display went away (the X server lost, the
// window destroyed from outside).
constexpr int exit_display_lost = 3;

// The calendar time now.
std::time_t calendar_time();

// A calendar time in the standard ctime form, 24 characters and "\n" (26
// bytes with the terminator), written into out.
void format_ctime(std::time_t when, char out[26]);

// Image buffers, cleared, on a 64-byte boundary; null when the memory cannot
// be had.
constexpr size_t image_alignment = 64;
struct ImageFree {
    void operator()(uint8_t* p) const noexcept;
};
using ImageBuffer = std::unique_ptr<uint8_t[], ImageFree>;
ImageBuffer allocate_image(int32_t bytes);
