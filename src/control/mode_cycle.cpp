#include "mode_cycle.h"

void run_mode_cycle() {}
