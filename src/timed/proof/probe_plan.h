// The bursts after which the proof checks a test inside its loop: one in each
// window of burst numbers [4^i - 1, 4^(i+1) - 1), i = 0 to 7, at a place drawn
// from the run's seed, the mode, the pass and the test. The same seed gives
// the same bursts; the drawing code never sees them.
#pragma once

#include <cstdint>
#include <vector>

#include "timed/timed_tests.h"

constexpr int probe_windows = 8;

std::vector<int64_t> probe_bursts(uint32_t seed, int32_t mode, int32_t pass, TestIndex test);

// A seed for a run: PIXTIMER_PROOF_SEED when set (a decimal number up to
// 4294967295), else one from the system's random source. False and the
// reason when the variable holds anything else.
bool choose_proof_seed(uint32_t* seed, const char** problem);
