// Calendar time and its ctime text.
#pragma once

#include <ctime>

extern "C" {

// The calendar time now.
std::time_t calendar_time();

}  // extern "C"

// A calendar time in the standard ctime form, 24 characters and "\n" (26
// bytes with the terminator), written into out.
void format_ctime(std::time_t when, char out[26]);
