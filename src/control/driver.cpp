// The program's spine: the date stamp, the parameters, the adapter check, the
// log, then every selected mode and pass in a fixed order.
#include "control/driver.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include <new>

#include "control/activity.h"
#include "control/console_report.h"
#include "control/mode_cycle.h"
#include "control/parameters.h"
#include "control/progress.h"
#include "control/results_log.h"
#include "control/run_record.h"
#include "control/run_settings.h"
#include "control/system_check.h"
#include "platform/display/display.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"
#include "timed/proof/probe_plan.h"

namespace {

struct Resolution {
    int32_t width;
    int16_t mode16;
    int16_t mode256;
    const char* fail16;
    const char* fail256;
};

constexpr Resolution resolutions[] = {
    {640, mode_640x480x16, mode_640x480x256, "Can't set graphics mode 1", "Can't set graphics mode 2"},
    {800, mode_800x600x16, mode_800x600x256, "Can't set graphics mode 3", "Can't set graphics mode 4"},
    {1024, mode_1024x768x16, mode_1024x768x256, "Can't set graphics mode 5", "Can't set graphics mode 6"},
};

class Driver {
public:
    Driver(const RunSettings& settings, RunRecord& record, const ProofSettings& proof)
        : settings_(settings), reporters_{&log_, &console_, &record} {
        progress_.reporters = reporters_;
        progress_.passes = settings.passes;
        progress_.proof = proof;
    }

    // Returns the tests of every mode and pass whose pixels were found wrong.
    int32_t run_mode_sequence() {
        progress_start_run(settings_);
        for (const Resolution& r : resolutions) {
            if (!settings_.runs_resolution(r.width)) continue;
            if (settings_.runs_colours(16)) run_passes(r, r.mode16, r.fail16, false);
            if (settings_.runs_colours(256)) run_passes(r, r.mode256, r.fail256, true);
        }
        progress_end_run();
        return progress_.unverified_cells;
    }

private:
    // Every pass of one mode: presets, the mode, one cycle.
    void run_passes(const Resolution& r, int16_t mode, const char* failure, bool colours256) {
        for (int32_t pass = 0; pass < settings_.passes; ++pass) {
            service_display();  // a stop asked for between modes ends the run here
            if (pass == 0) ++mode_number_;
            progress_start_pass(mode_number_, pass + 1, settings_.passes);
            const ModePresets presets{batch_presets(r.width), colours256};
            const Activity activity("setting the video mode");
            if (select_mode(mode) == 0) {
                console_print("%s\n", failure);
                exit_program(1, failure);
            }
            progress_.pass = pass + 1;
            run_mode_cycle(settings_, presets, progress_);
        }
    }

    const RunSettings& settings_;
    // A finished mode's reporters, in order: the line on disk first, then
    // the report on the console, then the record, which follows the log line.
    LogReporter log_;
    ConsoleReporter console_;
    ModeReporter* reporters_[3];
    RunProgress progress_;
    int32_t mode_number_ = 0;
};

}  // namespace

namespace {

void run(int argc, char** argv, RunRecord& record, const ProofSettings& proof) {
    const std::time_t start = calendar_time();
    char date_stamp[26] = {};
    format_ctime(start, date_stamp);
    RunSettings settings;
    {
        const Activity activity("reading the command line");
        read_parameters(argc, argv, date_stamp, settings);
    }
    console_print("\n\n");

    ModeInfo adapter_info{};
    mode_info(&adapter_info);
    const auto adapter = static_cast<uint16_t>(adapter_info.adapter - 2);
    if (adapter > 5) {
        console_print("No graphics adapter\n");
        exit_program(1, "No graphics adapter");
    }

    {
        const Activity activity("opening the results log");
        if (std::string reason; !open_results_log(settings.log_name, &reason)) {
            console_print(" Cannot open results file\n\n");
            console_print(" %s: %s\n", visible_text(settings.log_name).c_str(), reason.c_str());
            console_print("\n End of program\n");
            exit_program(1, "Cannot open results file");
        }
        write_log_header(date_stamp);
    }
    const SystemCheck system;  // holds the lock that tells other runs of this one until the run ends
    record.open(settings.log_name);
    record.set_system_look(system.look());
    record.write_run(start, date_stamp, argc, argv, settings, proof.seed);
    const int32_t unverified = Driver(settings, record, proof).run_mode_sequence();
    close_results_log();
    if (unverified > 0) {
        // Every rate was reported and logged; a wrong drawing still never ends
        // as a success.
        std::fprintf(stderr, "pixtimer: %d test%s drew wrong pixels: %s rates are unverified\n", unverified,
                     unverified == 1 ? "" : "s", unverified == 1 ? "its" : "their");
        exit_program(exit_wrong_pixels, "Wrong pixels drawn");
    }
}

}  // namespace

int pixtimer_main(int argc, char** argv) {
    // A display the user named that cannot run here ends the program before
    // it starts.
    for (const char* problem : {display_choice_problem(), progress_choice_problem()}) {
        if (problem == nullptr) continue;
        console_print("%s\n", problem);
        exit_program(1, problem);
    }
    if (const char* note = display_choice_note()) notice_print("%s", note);
    // The probes' seed, from the environment or the system: a bad one ends the
    // program before it starts.
    ProofSettings proof;
    if (const char* problem = nullptr; !choose_proof_seed(&proof.seed, &problem)) {
        std::fprintf(stderr, "pixtimer: %s\n", problem);
        exit_program(1, problem);
    }
    RunRecord record;
    static char out_of_memory[96];  // outlives the ProgramExit that points at it
    try {
        run(argc, argv, record, proof);
        // Every mode ran, but a report was lost: the run fails (main says why).
        if (int error = 0; console_failed(&error)) {
            record.write_end(1, "Cannot write to standard output");
            return 1;
        }
        record.write_end(0, nullptr);
        return 0;
    } catch (const ProgramExit& e) {
        // Whatever ended the run, the lines written so far stay on disk.
        abandon_results_log();
        record.write_end(e.code, e.reason);
        throw;
    } catch (const std::bad_alloc&) {
        std::snprintf(out_of_memory, sizeof out_of_memory, "Out of memory while %s", Activity::now());
    }
    // Out of the handler: the way out may itself throw (it ends the program).
    abandon_results_log();
    select_mode(mode_text_startup);
    console_print("\n %s\n", out_of_memory);
    record.write_end(1, out_of_memory);
    exit_program(1, out_of_memory);
}
