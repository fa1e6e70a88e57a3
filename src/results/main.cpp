// pixtimer-results: reads PIXTIMER results logs and their run records, and compares the runs in them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "program.h"

int main(int argc, char** argv) {
    // A standard descriptor closed at start is opened on /dev/null read-only, so that no input takes its number
    // (the report would be written into it) and a write to it fails as a write to a closed output does.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    // Colour for a terminal, unless NO_COLOR asks for none (https://no-color.org: set and not empty).
    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour = isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || *no_colour == '\0');
    return results::run_results_program(argc, argv, std::cout, std::cerr, colour);
}
