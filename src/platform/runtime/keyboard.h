// The keyboard: one key from the window or the terminal.
#pragma once

extern "C" {

// One key press, no echo: from the window when one is open and from the
// terminal. An extended key gives 0, and its scan code comes with the next
// call. At the end of a non-terminal standard input it returns 13 at once.
// The displays' status says that a key is awaited (waits.cpp).
int wait_key();

// The wait itself, which the status's note goes around (the tests' seam).
int read_key_press();

}  // extern "C"

// No scan code of an extended key waiting (tests that run many programs in
// one process).
void reset_keyboard();
