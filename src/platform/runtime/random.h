// The benchmark's random numbers.
#pragma once

// 0..32767 from the fixed linear congruential generator, seed 1, never reseeded.
int random15();

// random15 back to seed 1 (tests that run many programs in one process).
void reset_random15();
