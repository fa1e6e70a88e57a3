// The run's progress on standard error when no screen display shows it:
// PIXTIMER_PROGRESS chooses how, and ProgressLine keeps the status on one
// line rewritten in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/display/status.h"

enum class ProgressOutput { unset, line, tests, none };

// PIXTIMER_PROGRESS: line, tests, none, or unset (also when empty). An
// unknown value is taken as unset, and *problem (when given) names it.
ProgressOutput progress_output(const char** problem);

// Whether the headless display keeps a progress line: asked for, or not
// asked otherwise and standard error is a terminal.
bool progress_line_wanted();

// The status on one line of fd (standard error), rewritten in place a few
// times a second and wiped when the run leaves its graphics mode, so that
// standard output's text starts a clean line on a shared terminal. A thread
// of its own writes, like a display's: the drawing thread only hands it a
// copy of the status, and a terminal that takes no more output (Ctrl-S, a
// stalled link) holds up that thread alone.
class ProgressLine {
public:
    explicit ProgressLine(int fd);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Drawing thread: the status for the next line (at most four a second).
    void update(const DisplayStatus& status);
    // Drawing thread: the line wiped before this returns (a second at most
    // when the thread cannot write).
    void wipe();

private:
    void run();

    const int fd_;
    std::chrono::steady_clock::time_point handed_at_{};  // drawing thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable wiped_;
    // Under mutex_:
    DisplayStatus status_;
    bool status_waiting_ = false;
    unsigned wipes_asked_ = 0;
    unsigned wipes_done_ = 0;
    bool quit_ = false;
    std::thread thread_;  // last: starts when everything above is built
};
