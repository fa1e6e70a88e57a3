// The program's spine: start-up, the mode sequence, the end of the run.
#pragma once

// The whole program; returns its exit code (0 after a complete run). Fatal
// paths end it through exit_program, which main turns into the exit code.
int pixtimer_main(int argc, char** argv);
