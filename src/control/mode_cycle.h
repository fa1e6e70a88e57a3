// One video mode during one pass: capture, test screen, six tests, end of
// pass, back to text mode, the log line and the console report.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "control/mode_report.h"
#include "control/run_settings.h"
#include "timed/timed_tests.h"

// What the driver hands the cycle for one pass: the batch presets of the
// mode's resolution, and its colour depth.
struct ModePresets {
    std::array<int32_t, test_count> batches{};
    bool colours256 = false;
};

// What lasts from one cycle of a run to the next, and where the cycle stands.
struct RunProgress {
    bool opening_shown = false;  // the opening screen comes before the first test screen only
    int32_t pass = 1;            // of this mode, from 1
    int32_t passes = 1;
    std::span<ModeReporter* const> reporters;  // handed each finished mode, in order
    ProofSettings proof;                       // the pixel proof's checks and seed
    int32_t unverified_cells = 0;              // tests of a mode and pass whose pixels a check found wrong
};

// The cycle the timed tests of this mode run in: the panel interiors of the
// test screen, the presets and the settings (no pattern image yet).
TimedCycle timed_cycle(const ScreenMode& mode, const RunSettings& settings, const ModePresets& presets);

// Precondition: the mode was just set with select_mode. Returns in the
// start-up text mode, the mode handed to the reporters.
void run_mode_cycle(const RunSettings& settings, const ModePresets& presets, RunProgress& progress);
