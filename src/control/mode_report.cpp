// The reporters of a finished mode, one after the other.
#include "control/mode_report.h"

#include "platform/runtime/exit.h"

void ModeReporter::end_run() { exit_program(1, "Cannot report the mode's results"); }

void report_mode(std::span<ModeReporter* const> reporters, const ModeReport& report) {
    ModeReporter* failed = nullptr;
    for (ModeReporter* reporter : reporters) {
        if (failed != nullptr && !reporter->reports_after_a_failure()) continue;
        // Only the first failure is kept: a later reporter that fails too must not replace the one
        // whose end_run states the cause and ends the run.
        if (!reporter->report_mode(report) && failed == nullptr) failed = reporter;
    }
    if (failed != nullptr) failed->end_run();
}
