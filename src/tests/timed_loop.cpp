#include "timed_tests.h"

void run_putimage_test() {}
void run_ellipse_test() {}
void run_rectfill_test() {}
void run_setpixel_test() {}
void run_lineto_test() {}
void run_getput_test() { show_end_of_pass(); }
void show_end_of_pass() {}
