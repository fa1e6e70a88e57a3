// wait_key: one key from the window or the terminal. The terminal is raw only
// inside the wait and always put back (terminal.cpp: also when a signal ends
// the program).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/key_codes.h"
#include "platform/host/terminal.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/keyboard.h"

namespace {

int pending_scan = -1;  // scan code of an extended key, given by the next call

// Raw terminal for the length of one wait: no echo, no line buffering;
// Ctrl-C still raises SIGINT.
class RawTerminal {
public:
    RawTerminal() { terminal::enter_raw(); }
    ~RawTerminal() { terminal::leave_raw(); }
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
    using namespace keys;
    static constexpr struct {
        const char* seq;
        int scan;
    } table[] = {
        {"[A", up},       {"[B", down},       {"[C", right}, {"[D", left}, {"[H", home},    {"[F", end},
        {"OH", home},     {"OF", end},        {"[1~", home}, {"[4~", end}, {"[2~", insert}, {"[3~", del},
        {"[5~", page_up}, {"[6~", page_down}, {"OP", f1},    {"OQ", f2},   {"OR", f3},      {"OS", f4},
        {"[15~", f5},     {"[17~", f6},       {"[18~", f7},  {"[19~", f8}, {"[20~", f9},    {"[21~", f10},
    };
    for (const auto& entry : table)
        if (std::strcmp(entry.seq, seq) == 0) return entry.scan;
    return -1;
}

// What a terminal answers is never a key: the rest of a report (CSI ? ...
// and its final byte: device attributes, graphics limits) or of a string
// (ESC _ ... ESC \\: kitty's answers) is read and thrown away, however late
// it comes after the question.
constexpr int not_a_key = -1;

int skip_report() {
    unsigned char byte;
    for (int n = 0; n < 256 && read_byte(&byte, 30) == 1;)
        if (++n, byte >= 0x40 && byte <= 0x7e) break;
    return not_a_key;
}

int skip_string() {
    unsigned char byte;
    bool escape = false;
    for (int n = 0; n < 65536 && read_byte(&byte, 30) == 1; ++n) {
        if (byte == 0x07 || (escape && byte == '\\')) break;
        escape = byte == 0x1b;
    }
    return not_a_key;
}

// The rest of an escape sequence after ESC; a lone ESC is the Escape key.
int read_escape() {
    char seq[8] = {};
    size_t len = 0;
    unsigned char byte;
    while (len < sizeof seq - 1 && read_byte(&byte, 30) == 1) {
        seq[len++] = static_cast<char>(byte);
        if (len == 1 && byte == '_') return skip_string();
        if (len == 2 && seq[0] == '[' && byte == '?') return skip_report();
        if (len > 1 && (byte == '~' || (byte >= 'A' && byte <= 'Z'))) break;
    }
    if (len == 0) return keys::escape;
    const int scan = scan_code_of(seq);
    if (scan < 0) return keys::escape;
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
        if (got < 0) return keys::enter;
        if (got == 1) {
            if (terminal && byte == keys::escape) {
                const int key = read_escape();
                if (key != not_a_key) return key;
                continue;
            }
            if (byte == '\n') return keys::enter;
            return byte;
        }
        service_display();
    }
}

}  // namespace

void reset_keyboard() { pending_scan = -1; }

int read_key_press() {
    service_display(true);
    return read_key();
}
