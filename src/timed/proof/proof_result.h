// What the pixel proof found for one test of one mode and pass: the checks at
// seeded burst boundaries (probes) and after the loop, each the digest the
// reference model gave and the one the screen showed. The run record keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/draw/screen_mode.h"

// The exit status of a run in which a check found wrong pixels: the run goes
// on to its end, and then ends with this status.
constexpr int exit_wrong_pixels = 4;

// The run's choices for the proof, handed to every cycle.
struct ProofSettings {
    bool checks = true;  // false: no check runs (the benchmark of their cost)
    uint32_t seed = 0;   // the probes' burst numbers follow from it
    int32_t pass = 1;    // of the mode, for the messages and the probes
};

// The first pixel, row by row, where the screen differed from the model.
struct PixelDifference {
    int32_t x = 0, y = 0;  // screen coordinates
    int32_t expected = 0, found = 0;
};

struct ProofCheck {
    int64_t burst = 0;      // bursts done when it ran (1: after the first)
    int64_t batches = 0;    // batches done by then
    int32_t sentinel = -1;  // the colour the area was filled with before the burst; -1: none
    // Pixels of the area whose expected colour is the sentinel itself (a
    // 256-colour mode in which every colour is drawn): the sentinel cannot
    // tell whether the burst drew them.
    int64_t sentinel_shared = 0;
    bool passed = false;
    std::optional<uint32_t> expected, found;  // digests; null without zlib
    std::optional<PixelDifference> difference;
};

struct TestProof {
    bool checked = false;   // false: the checks were off
    bool verified = false;  // every check passed
    Rect region{};          // the screen box every check compares: the area drawn in and a margin
    ProofCheck final_check;
    std::vector<ProofCheck> probes;
    // What the probes took between bursts (sentinel fills, checks, putting the
    // panel back), which counts in the test's seconds.
    double probe_seconds = 0.0;
};
