// The pixtimer-results command line: list, show, compare, history, export and chart.
#pragma once

#include <iosfwd>

namespace results {

// Runs one command; returns the exit code: 0 done, 1 an input that cannot be read or found, 2 bad usage.
// Verdicts are coloured when colour is on (standard output a terminal, NO_COLOR unset or empty).
int run_results_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool colour = false);

}  // namespace results
