// The run's progress on standard error when no screen display shows it:
// PIXTIMER_PROGRESS chooses how, and ProgressLine keeps the status on one
// line rewritten in place.
#pragma once

#include <chrono>

#include "platform/display/status.h"

enum class ProgressOutput { unset, line, tests, none };

// PIXTIMER_PROGRESS: line, tests, none, or unset (also when empty). An
// unknown value is taken as unset, and *problem (when given) names it.
ProgressOutput progress_output(const char** problem);

// Whether the headless display keeps a progress line: asked for, or not
// asked otherwise and standard error is a terminal.
bool progress_line_wanted();

// The status on one line of standard error (fd), rewritten in place a few
// times a second, and wiped when the run leaves its graphics mode, so that
// standard output's text starts a clean line on a shared terminal. A
// terminal that takes no more output (Ctrl-S, a stalled link) is skipped,
// never waited for.
class ProgressLine {
public:
    explicit ProgressLine(int fd) : fd_(fd) {}
    void update(const DisplayStatus& status);
    void wipe();

private:
    bool writable() const;
    int fd_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point written_at_{};
    std::string line_;
};
