// What the displays' own threads share: how each starts, and its writes to a
// terminal.
#pragma once

#include <string_view>

// First thing on a display's thread: the program's signal handlers stay on
// the drawing thread, which the run's stop and the terminal's restore belong
// to (faults stay with the thread that makes them), and when the cores are
// short the timed loop goes first.
void begin_display_thread();

// Writes every byte, as far as fd takes them; false once it fails.
bool write_all(int fd, std::string_view bytes);
