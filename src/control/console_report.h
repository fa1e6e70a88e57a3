// The console report of a finished mode: its size, colours and bits per
// pixel, then the seconds and rate of every test in test order.
#pragma once

#include "control/mode_report.h"

class ConsoleReporter : public ModeReporter {
public:
    bool report_mode(const ModeReport& report) override;
    // The results are on the console even when the log line failed.
    bool reports_after_a_failure() const override { return true; }
};
