// The program's ways out.
#include "platform/runtime/exit.h"

#include <cstdio>

#include "platform/draw/graphics.h"
#include "platform/runtime/console.h"

void exit_program(int code, const char* reason) {
    std::fflush(stdout);
    throw ProgramExit{code, reason};
}

// The message pointer also travels in ProgramExit as the reason, so the text must outlive the
// unwinding, as a string literal does.
void leave_mode_and_fail(const ScreenMode& mode, const char* message) {
    set_colour(static_cast<int16_t>(mode.saved_colour));
    select_mode(mode_text_startup);
    console_print("%s", message);
    exit_program(1, message);
}
