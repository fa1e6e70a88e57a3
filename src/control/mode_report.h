// What a finished mode hands its reporters, and their one interface: the log
// line, the console report and the run record are each a sink that the mode
// cycle hands the mode's results to.
#pragma once

#include <cstdint>
#include <span>

#include "platform/draw/screen_mode.h"
#include "timed/timed_tests.h"

// One finished mode and pass, back in text mode.
struct ModeReport {
    const ScreenMode& mode;
    int32_t pass = 1;  // of this mode, from 1
    int32_t passes = 1;
    const TestResults& results;
};

class ModeReporter {
public:
    virtual ~ModeReporter() = default;

    // Writes the mode to this reporter's sink. False when it could not and
    // the run cannot go on; a reporter that only says its trouble and lets
    // the run go on returns true.
    virtual bool report_mode(const ModeReport& report) = 0;

    // True for a report that is still written when one before it failed:
    // the console report shows the results even when the log line could not
    // be written.
    virtual bool reports_after_a_failure() const { return false; }

    // Says why this reporter could not write and ends the run; called once
    // the reporters that report after a failure have had the mode.
    [[noreturn]] virtual void end_run();
};

// Hands the mode to each reporter in order. After one that fails only those
// that report after a failure get it; then the failed one ends the run.
void report_mode(std::span<ModeReporter* const> reporters, const ModeReport& report);
