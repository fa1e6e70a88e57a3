// The keyboard: one key from the window or the terminal.
#pragma once

extern "C" {

// One key press, no echo: from the window when one is open and from the
// terminal. An extended key gives 0, and its scan code comes with the next
// call. At the end of a non-terminal standard input it returns 13 at once.
int wait_key();

}  // extern "C"

// No scan code of an extended key waiting (tests that run many programs in
// one process).
void reset_keyboard();
