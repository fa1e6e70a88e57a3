// The command line: keyword/value pairs read into run_settings.
#pragma once

// Fills run_settings from the command line and echoes what it accepts; any
// parameter it cannot accept shows the help screen, which ends the program.
void read_parameters(int argc, char** argv);

// Prints the help screen, waits for a key and ends the program with code 0.
[[noreturn]] void show_help();
