// The status line on standard error, for runs no screen display shows.
#include "platform/display/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display_thread.h"

ProgressOutput progress_output(const char** problem) {
    // Static, so that the pointer handed out in *problem outlives the call; the next unknown value
    // overwrites the text.
    static std::string message;
    if (problem != nullptr) *problem = nullptr;
    const char* value = std::getenv("PIXTIMER_PROGRESS");
    if (value == nullptr || value[0] == '\0') return ProgressOutput::unset;
    if (std::strcmp(value, "line") == 0) return ProgressOutput::line;
    if (std::strcmp(value, "tests") == 0) return ProgressOutput::tests;
    if (std::strcmp(value, "none") == 0) return ProgressOutput::none;
    message = std::string("PIXTIMER_PROGRESS=") + value + ": unknown progress (line, tests or none)";
    if (problem != nullptr) *problem = message.c_str();
    return ProgressOutput::unset;
}

bool progress_line_wanted() {
    switch (progress_output(nullptr)) {
        case ProgressOutput::line: return true;
        case ProgressOutput::unset: return isatty(STDERR_FILENO) != 0;
        case ProgressOutput::tests:
        case ProgressOutput::none: break;
    }
    return false;
}

ProgressLine::ProgressLine(int fd) : fd_(fd), thread_([this] { run(); }) {}

// The thread looks at wipes before quit_, so a wipe still owed is carried out before it ends,
// while a waiting status is dropped. The join lasts as long as a write that is stuck.
ProgressLine::~ProgressLine() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ProgressLine::update(const DisplayStatus& status) {
    const auto now = std::chrono::steady_clock::now();
    // A status that comes too early is dropped, not kept for later; the caller's next one after
    // the interval takes its place.
    if (now - handed_at_ < std::chrono::milliseconds(250)) return;
    handed_at_ = now;
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        status_waiting_ = true;
    }
    wake_.notify_one();
}

void ProgressLine::wipe() {
    std::unique_lock lock(mutex_);
    // Each wipe has its own number, so a late answer to an earlier wipe that timed out does not
    // satisfy this wait.
    const unsigned wipe = ++wipes_asked_;
    status_waiting_ = false;  // nothing of the mode left after it
    wake_.notify_one();
    // The thread is the last to run on a busy machine: the report waits for
    // it a while, not for ever.
    wiped_.wait_for(lock, std::chrono::seconds(1), [&] { return wipes_done_ >= wipe; });
    // Clears the rate limit, so the first status of the next mode need not wait out the 250 ms.
    handed_at_ = {};
}

void ProgressLine::run() {
    begin_display_thread();

    bool shown = false, broken = false;
    std::string last;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || status_waiting_ || wipes_done_ != wipes_asked_; });
        if (wipes_done_ != wipes_asked_) {
            // Read before unlocking: a wipe asked for during the write leaves the two counters
            // unequal, and the loop serves it next.
            const unsigned wipe = wipes_asked_;
            lock.unlock();
            // Carriage return, then erase to the end of the line. After a failed write nothing
            // more is written, but wipes are still answered, so wipe() does not sit out its
            // second.
            if (shown && !broken) broken = !write_all(fd_, "\r\x1b[K");
            shown = false;
            last.clear();
            lock.lock();
            wipes_done_ = wipe;
            wiped_.notify_all();
            continue;
        }
        if (quit_) break;
        const DisplayStatus status = status_;
        status_waiting_ = false;
        // The write may block, so it runs unlocked; update() can then replace status_ meanwhile,
        // and only the newest one is shown.
        lock.unlock();
        winsize ws{};
        const int columns = ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
        // One column short of the edge, so that no terminal wraps it.
        std::string line = status_line(status, columns - 1);
        if (!broken && (!shown || line != last)) {
            // The erase comes after the text, removing what a longer previous line left behind
            // without blanking the line first.
            broken = !write_all(fd_, "\r" + line + "\x1b[K");
            shown = true;
            last = std::move(line);
        }
        lock.lock();
    }
}
