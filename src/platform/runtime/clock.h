// The run-time clock and the plain waits, and the display served from them:
// the program hands its screen to the display only where it reads the clock
// or waits.
#pragma once

#include <cstdint>

extern "C" {

// Milliseconds since the program started (monotonic clock).
uint32_t clock_ms();

// The same clock read without serving the display and without counting as a
// reading of the benchmark: the displays' own time keeping (the status).
uint32_t clock_peek_ms();

// Wait n whole seconds (nothing for n <= 0); the window stays responsive.
// The displays' status says that the run pauses (waits.cpp).
void sleep_seconds(int32_t n);

// The wait itself, which the status's note goes around (the tests' seam).
void sleep_whole_seconds(int32_t n);

// Wait about ms milliseconds (nothing for ms <= 0).
void delay_ms(int32_t ms);

}  // extern "C"

// Hands the display the screen (at most once in its frame interval; force: now)
// and ends the run when the user closed the display. The clock readings and
// the waits call it; so may anything that waits on its own.
void service_display(bool force = false);
