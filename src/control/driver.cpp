#include "driver.h"

int pixtimer_main(int, char**) { return 0; }
void make_date_stamp() {}
