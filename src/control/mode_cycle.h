// One video mode during one pass: capture, test screen, six tests, report.
#pragma once

void run_mode_cycle();
