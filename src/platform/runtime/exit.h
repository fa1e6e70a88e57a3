// The program's ways out: an exit code thrown to main, and the fatal way out
// of a graphics mode.
#pragma once

#include "platform/draw/screen_mode.h"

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

// Leaves the graphics mode the way every fatal path does (the saved colour
// back, the start-up text mode), prints the message and ends the program
// with code 1.
[[noreturn]] void leave_mode_and_fail(const ScreenMode& mode, const char* message);
