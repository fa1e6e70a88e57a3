// pixtimer-results: reads PIXTIMER results logs and their run records, and compares the runs in them.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "program.h"

int main(int argc, char** argv) {
    // Colour for a terminal, unless NO_COLOR asks for none (https://no-color.org: set and not empty).
    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour = isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || *no_colour == '\0');
    return results::run_results_program(argc, argv, std::cout, std::cerr, colour);
}
