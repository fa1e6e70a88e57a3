// PIXTIMER: times the drawing operations of the graphics library in each
// selected video mode and logs the rates.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control/driver.h"
#include "platform/host/terminal.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"

namespace {

// Standard input, output and error closed at start are opened on /dev/null
// first, so that no file the program opens (the log) takes their numbers.
// Read-only: the report written to a closed output still fails (EBADF), and
// is said on standard error with exit code 1, as for any lost report.
void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            ::close(null);
        }
    }
}

int run(int argc, char** argv) {
    try {
        return pixtimer_main(argc, argv);
    } catch (const ProgramExit& e) {
        // A run stopped by a signal ends, once its log is closed, as that
        // signal would have ended it.
        if (const int sig = terminal::stop_signal(); sig != 0 && e.code == 128 + sig) terminal::die_by_signal(sig);
        return e.code;
    }
}

}  // namespace

int main(int argc, char** argv) {
    open_closed_standard_descriptors();
    terminal::install_signal_handlers();
    int code = run(argc, argv);
    // A report that could not be written is a failure, said where it can be.
    if (int error = 0; console_failed(&error)) {
        std::fprintf(stderr, "pixtimer: cannot write to standard output: %s\n", std::strerror(error));
        if (code == 0) code = 1;
    }
    return code;
}
