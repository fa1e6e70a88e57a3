// The six timed tests of a mode cycle, in running order, and the end of pass.
#pragma once

void run_putimage_test();
void run_ellipse_test();
void run_rectfill_test();
void run_setpixel_test();
void run_lineto_test();
void run_getput_test();  // ends with show_end_of_pass
void show_end_of_pass();
