// The status line on standard error, for runs no screen display shows.
#include "platform/display/progress_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

ProgressOutput progress_output(const char** problem) {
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

bool ProgressLine::writable() const {
    pollfd fd{fd_, POLLOUT, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & POLLOUT) != 0;
}

void ProgressLine::update(const DisplayStatus& status) {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - written_at_ < std::chrono::milliseconds(250)) return;
    winsize ws{};
    const int columns = ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
    // One column short of the edge, so that no terminal wraps it.
    const std::string line = status_line(status, columns - 1);
    if (shown_ && line == line_) return;
    if (!writable()) return;
    const std::string out = "\r" + line + "\x1b[K";
    if (::write(fd_, out.data(), out.size()) < 0) return;
    written_at_ = now;
    line_ = line;
    shown_ = true;
}

void ProgressLine::wipe() {
    if (!shown_) return;
    shown_ = false;
    line_.clear();
    if (writable() && ::write(fd_, "\r\x1b[K", 4) < 0) return;
}
