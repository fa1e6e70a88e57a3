// pixtimer-results: reads PIXTIMER results logs and their run records, and compares the runs in them.
#include <iostream>

#include "program.h"

int main(int argc, char** argv) { return results::run_results_program(argc, argv, std::cout, std::cerr); }
