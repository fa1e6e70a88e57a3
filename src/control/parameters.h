// The command line: keyword/value pairs read into the run settings.
#pragma once

#include "control/run_settings.h"

// Fills settings from the command line and echoes what it accepts; any
// parameter it cannot accept shows the help screen (with the run's date
// stamp), which ends the program.
void read_parameters(int argc, char** argv, const char* date_stamp, RunSettings& settings);

// Prints the help screen, waits for a key and ends the program with code 0.
[[noreturn]] void show_help(const char* date_stamp);
