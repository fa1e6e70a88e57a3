#include "parameters.h"

#include "runtime.h"

void read_parameters(int, char**) {}
void show_help() { exit_program(0); }
