// The terminal's modes and screen, put back on every way out, and the signal
// handlers that do it.
#include "platform/host/terminal.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace terminal {

namespace {

// The modes as they were before the program changed them, valid while either
// change is made: a key wait's raw mode, or a terminal display's quiet mode.
// Both are the same modes (no echo, no line editing, Ctrl-C and Ctrl-Z kept),
// so a key wait inside the display's time changes nothing and leaves nothing
// to put back.
termios saved_modes;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t quiet_active = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t redraw_requested = 0;
std::atomic<const char*> screen_undo{nullptr};
std::atomic<const char*> screen_redo{nullptr};

void write_all(const char* bytes) {
    size_t left = std::strlen(bytes);
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, left);
        if (n <= 0) return;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
}

bool modes_changed() { return raw_active != 0 || quiet_active != 0; }

void apply_raw() {
    termios raw = saved_modes;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Standard input is a terminal whose foreground the program is in, or a
// terminal that is not the program's controlling one (which has no
// foreground and stops no background job).
bool in_foreground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// The signals whose default action ends the process and that others send:
// they ask for a stop. The faults come from the program itself.
constexpr int stop_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR};
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

struct sigaction previous[65];

// Raises the signal now, even from inside its own handler.
void raise_unblocked(int sig) {
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    raise(sig);
}

void put_back_and_raise(int sig) {
    restore();
    sigaction(sig, &previous[sig], nullptr);
    raise_unblocked(sig);
}

void on_stop_signal(int sig, siginfo_t* info, void*) {
    // A write of this process to a pipe whose reader has gone: that write
    // fails with EPIPE, and its writer deals with it. Only a SIGPIPE that
    // another process sent asks for a stop.
    if (sig == SIGPIPE && info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
    if (stop_requested != 0) {
        put_back_and_raise(sig);  // asked twice: now
        return;
    }
    stop_requested = sig;
}

void on_fault(int sig, siginfo_t* info, void*) {
    restore();
    sigaction(sig, &previous[sig], nullptr);
    // A fault raised by an instruction comes again on return, now to the
    // previous action; one sent by another process is raised again here.
    if (info == nullptr || info->si_code <= 0) raise_unblocked(sig);
}

void on_terminal_stop(int) {
    const int saved_errno = errno;
    const sig_atomic_t was_raw = raw_active, was_quiet = quiet_active;
    restore();
    signal(SIGTSTP, SIG_DFL);
    raise_unblocked(SIGTSTP);
    // Continued: make the program's changes again.
    struct sigaction again {};
    again.sa_handler = on_terminal_stop;
    sigemptyset(&again.sa_mask);
    again.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &again, nullptr);
    // The modes as the shell gives the terminal back are those to put back
    // next time; a job continued in the background leaves them alone.
    if ((was_raw != 0 || was_quiet != 0) && in_foreground() && tcgetattr(STDIN_FILENO, &saved_modes) == 0) {
        apply_raw();
        raw_active = was_raw;
        quiet_active = was_quiet;
    }
    if (const char* redo = screen_redo.load()) {
        write_all(redo);
        redraw_requested = 1;
    }
    errno = saved_errno;
}

// The signals held off this thread while the modes and what says they are
// changed change together, so that a handler (Ctrl-Z, a second Ctrl-C) never
// sees one without the other. Faults are not held.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        for (int sig : fault_signals) sigdelset(&all, sig);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Makes one of the two changes; the modes are saved and changed only when
// neither was made yet.
bool enter(volatile sig_atomic_t& flag) {
    const SignalsHeld held;
    if (!modes_changed()) {
        if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) return false;
        apply_raw();
    }
    flag = 1;
    return true;
}

// Undoes one; the modes go back when the other is not made either.
void leave(volatile sig_atomic_t& flag) {
    const SignalsHeld held;
    if (flag == 0) return;
    flag = 0;
    if (!modes_changed()) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

}  // namespace

bool enter_raw() { return isatty(STDIN_FILENO) && enter(raw_active); }

void leave_raw() { leave(raw_active); }

bool enter_quiet() { return isatty(STDIN_FILENO) && in_foreground() && enter(quiet_active); }

void leave_quiet() { leave(quiet_active); }

void set_screen_change(const char* undo, const char* redo) {
    screen_redo.store(redo);
    screen_undo.store(undo);
}

void clear_screen_change() {
    screen_undo.store(nullptr);
    screen_redo.store(nullptr);
}

void restore() {
    if (const char* undo = screen_undo.load()) write_all(undo);
    if (modes_changed()) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    raw_active = 0;
    quiet_active = 0;
}

bool take_redraw_request() {
    if (redraw_requested == 0) return false;
    redraw_requested = 0;
    return true;
}

void install_signal_handlers() {
    for (int sig : stop_signals) {
        struct sigaction action {};
        action.sa_sigaction = on_stop_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(static_cast<unsigned>(SA_SIGINFO) | SA_RESTART);
        sigaction(sig, &action, &previous[sig]);
    }
    // A stack of its own for the fault handlers, in static memory: a stack
    // that could not grow (a memory limit) still puts the terminal back.
    // (A sanitizer may have set one already; it is kept.)
    static char fault_stack[64 * 1024];
    stack_t alternate{};
    if (sigaltstack(nullptr, &alternate) == 0 && (alternate.ss_flags & SS_DISABLE) != 0) {
        alternate.ss_sp = fault_stack;
        alternate.ss_size = sizeof fault_stack;
        alternate.ss_flags = 0;
        sigaltstack(&alternate, nullptr);
    }
    for (int sig : fault_signals) {
        struct sigaction action {};
        action.sa_sigaction = on_fault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(static_cast<unsigned>(SA_SIGINFO) | SA_RESETHAND | SA_ONSTACK);
        sigaction(sig, &action, &previous[sig]);
    }
    struct sigaction stop {};
    stop.sa_handler = on_terminal_stop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

int stop_signal() { return stop_requested; }

const char* signal_name(int sig) {
    switch (sig) {
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        case SIGQUIT: return "SIGQUIT";
        case SIGUSR1: return "SIGUSR1";
        case SIGUSR2: return "SIGUSR2";
        case SIGPIPE: return "SIGPIPE";
        case SIGALRM: return "SIGALRM";
        case SIGTERM: return "SIGTERM";
        case SIGXCPU: return "SIGXCPU";
        case SIGVTALRM: return "SIGVTALRM";
        case SIGPROF: return "SIGPROF";
        case SIGPWR: return "SIGPWR";
        default: break;
    }
    static char other[24];
    std::snprintf(other, sizeof other, "signal %d", sig);
    return other;
}

void die_by_signal(int sig) {
    restore();
    signal(sig, SIG_DFL);
    raise_unblocked(sig);
    _exit(128 + sig);  // a signal whose default is not to end the process
}

}  // namespace terminal
