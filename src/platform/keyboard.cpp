// wait_key: one key from the window or the terminal. The terminal is raw only
// inside the wait and always put back, also when a signal ends the program.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "display.h"
#include "runtime.h"
#include "seam_state.h"

namespace {

constexpr int key_enter = 13;
constexpr int key_escape = 27;

int pending_scan = -1;  // scan code of an extended key, given by the next call

termios saved_termios;
volatile sig_atomic_t raw_active = 0;

void restore_terminal_on_signal(int sig) {
    if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = restore_terminal_on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

// Raw terminal for the length of one wait: no echo, no line buffering;
// Ctrl-C still raises SIGINT.
class RawTerminal {
public:
    RawTerminal() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
        install_signal_handlers();
        termios raw = saved_termios;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_active = 1;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) raw_active = 0;
    }
    ~RawTerminal() {
        if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_active = 0;
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
};

// One byte of standard input within timeout_ms: 1 read, 0 none yet, -1 end
// of input (or no input at all).
int read_byte(unsigned char* byte, int timeout_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0) return 0;
    if (ready == 0) return 0;
    if (fd.revents & POLLNVAL) return -1;
    const ssize_t n = read(STDIN_FILENO, byte, 1);
    if (n == 1) return 1;
    return -1;
}

// Scan codes of the PC keyboard for the terminal's escape sequences.
int scan_code_of(const char* seq) {
    static constexpr struct {
        const char* seq;
        int scan;
    } table[] = {
        {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"[H", 71},   {"[F", 79},
        {"OH", 71},   {"OF", 79},   {"[1~", 71},  {"[4~", 79},  {"[2~", 82},  {"[3~", 83},
        {"[5~", 73},  {"[6~", 81},  {"OP", 59},   {"OQ", 60},   {"OR", 61},   {"OS", 62},
        {"[15~", 63}, {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68},
    };
    for (const auto& entry : table)
        if (std::strcmp(entry.seq, seq) == 0) return entry.scan;
    return -1;
}

// The rest of an escape sequence after ESC; a lone ESC is the Escape key.
int read_escape() {
    char seq[8] = {};
    size_t len = 0;
    unsigned char byte;
    while (len < sizeof seq - 1 && read_byte(&byte, 30) == 1) {
        seq[len++] = static_cast<char>(byte);
        if (len > 1 && (byte == '~' || (byte >= 'A' && byte <= 'Z'))) break;
    }
    if (len == 0) return key_escape;
    const int scan = scan_code_of(seq);
    if (scan < 0) return key_escape;
    pending_scan = scan;
    return 0;
}

int read_key() {
    if (pending_scan >= 0) {
        const int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    std::fflush(stdout);
    const bool terminal = isatty(STDIN_FILENO);
    RawTerminal raw;
    Display& display = current_display();
    for (;;) {
        int code;
        if (display.next_key(&code)) {
            if (code == 0) {
                if (display.next_key(&code)) pending_scan = code;
                return 0;
            }
            return code;
        }
        unsigned char byte;
        const int got = read_byte(&byte, 10);
        if (got < 0) return key_enter;
        if (got == 1) {
            if (terminal && byte == key_escape) return read_escape();
            if (byte == '\n') return key_enter;
            return byte;
        }
        display_tick();
    }
}

}  // namespace

namespace seams::detail {
void reset_keyboard() { pending_scan = -1; }
}  // namespace seams::detail

int wait_key() {
    auto& seam = seams::detail::state;
    display_tick(true);
    int code;
    if (seam.scripted_keys) {
        code = seam.next_key < seam.keys.size() ? seam.keys[seam.next_key++] : key_enter;
    } else {
        code = read_key();
    }
    seams::detail::note_wait(seams::Wait::key, code);
    return code;
}
