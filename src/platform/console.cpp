// Console output and program exit.
#include <cstdio>

#include "runtime.h"

void console_vprint(const char* format, va_list args) {
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void console_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    console_vprint(format, args);
    va_end(args);
}

// Leaves by exception, so destructors run on the way up to the catcher; thrown through a noexcept
// function, it would terminate instead.
void exit_program(int code, const char* reason) {
    std::fflush(stdout);
    throw ProgramExit{code, reason};
}
