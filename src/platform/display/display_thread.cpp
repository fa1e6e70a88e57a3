// The displays' threads: their start and their writes.
#include "platform/display/display_thread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

void begin_display_thread() {
    sigset_t others;
    sigfillset(&others);
    // Blocking a signal that a fault raises would not hold it back, so these stay deliverable
    // here.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&others, fault);
    pthread_sigmask(SIG_BLOCK, &others, nullptr);
    // On Linux a thread id given here changes that thread alone; 19 is the lowest priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, otherwise the loop could spin without progress.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
