// The program's spine: the date stamp, the parameters, the adapter check, the
// log, then every selected mode and pass in a fixed order.
#include "driver.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "graphics.h"
#include "mode_cycle.h"
#include "mode_layout.h"
#include "parameters.h"
#include "results_log.h"
#include "runtime.h"
#include "shared.h"

namespace {

struct Resolution {
    const int32_t RunSettings::*selected;
    int16_t mode16;
    int16_t mode256;
    const char* fail16;
    const char* fail256;
    // Repetition counts in test order; they depend on the resolution only.
    int32_t batches[test_count];
};

constexpr Resolution resolutions[] = {
    {&RunSettings::res640, mode_640x480x16, mode_640x480x256, "Can't set graphics mode 1",
     "Can't set graphics mode 2", {5, 50, 3, 4, 50, 2}},
    {&RunSettings::res800, mode_800x600x16, mode_800x600x256, "Can't set graphics mode 3",
     "Can't set graphics mode 4", {2, 33, 2, 2, 50, 1}},
    {&RunSettings::res1024, mode_1024x768x16, mode_1024x768x256, "Can't set graphics mode 5",
     "Can't set graphics mode 6", {1, 35, 1, 1, 50, 1}},
};

void write_presets(const Resolution& r, int32_t colours256_mode) {
    layout.batch_putimage = r.batches[test_putimage];
    layout.batch_ellipse = r.batches[test_ellipse];
    layout.batch_rectfill = r.batches[test_rectfill];
    layout.batch_setpixel = r.batches[test_setpixel];
    layout.batch_lineto = r.batches[test_lineto];
    layout.batch_getput = r.batches[test_getput];
    layout.colours256_mode = colours256_mode;
}

// Every pass of one mode: presets, the mode, one cycle.
void run_passes(const Resolution& r, int16_t mode, const char* failure, int32_t colours256_mode) {
    for (int32_t pass = 0; pass < run_settings.passes; ++pass) {
        write_presets(r, colours256_mode);
        if (select_mode(mode) == 0) {
            console_print("%s\n", failure);
            exit_program(1);
        }
        run_mode_cycle();
    }
}

void run_mode_sequence() {
    for (const Resolution& r : resolutions) {
        if (run_settings.*r.selected != 1) continue;
        if (run_settings.colours16 == 16) run_passes(r, r.mode16, r.fail16, 0);
        if (run_settings.colours256 == 256) run_passes(r, r.mode256, r.fail256, 1);
    }
}

}  // namespace

void make_date_stamp() { calendar_ctime(date_stamp); }

int pixtimer_main(int argc, char** argv) {
    reset_run_state();
    try {
        make_date_stamp();
        read_parameters(argc, argv);
        console_print("\n\n");

        mode_info(&layout.mode_config);
        const auto adapter = static_cast<uint16_t>(layout.mode_config.adapter - 2);
        if (adapter > 5) {
            console_print("No graphics adapter\n");
            exit_program(1);
        }

        if (!open_results_log(run_settings.log_name)) {
            const int error = errno;
            console_print(" Cannot open results file\n\n");
            console_print(" %s: %s\n", run_settings.log_name, std::strerror(error));
            console_print("\n End of program\n");
            exit_program(1);
        }
        write_log_header();
        run_mode_sequence();
        close_results_log();
    } catch (const ProgramExit&) {
        // Whatever ended the run, the lines written so far stay on disk.
        abandon_results_log();
        throw;
    }
    return 0;
}
