// The run-time parameters: filled from the command line at start-up, read-only
// for the rest of the run.
#pragma once

#include <cstdint>

struct RunSettings {
    int32_t run_seconds = 10;  // seconds each test keeps repeating, 1 to 600
    int32_t passes = 1;        // passes of each selected mode
    int32_t res640 = 1;        // a resolution runs when its switch is 1
    int32_t res800 = 0;
    int32_t res1024 = 0;
    int32_t colours16 = 16;    // the 16-colour modes run when this is 16
    int32_t colours256 = 256;  // the 256-colour modes run when this is 256
    int32_t ending_delay = 5;  // 0: no waits; > 0: pause seconds; < 0: key waits
    char log_name[80] = "VideoLOG.txt";

    // The switches read as flags. The command line counts res640 down when
    // another resolution is named, so only 1 runs it.
    bool runs_resolution(int32_t width) const {
        return (width == 640 && res640 == 1) || (width == 800 && res800 == 1) || (width == 1024 && res1024 == 1);
    }
    bool runs_colours(int32_t colours) const {
        return (colours == 16 && colours16 == 16) || (colours == 256 && colours256 == 256);
    }
};
