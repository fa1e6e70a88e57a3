// Console output.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/runtime/console.h"

namespace {
// The errno of the first failed write, 0 until then; once set it stays, so later failures do not
// replace it.
int console_error = 0;
}  // namespace

void console_vprint(const char* format, va_list args) {
    // Cleared so that an older error is not taken for this write's; a failure that sets none is
    // recorded as EIO.
    errno = 0;
    if ((std::vfprintf(stdout, format, args) < 0 || std::fflush(stdout) != 0) && console_error == 0)
        console_error = errno != 0 ? errno : EIO;
}

void console_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    console_vprint(format, args);
    va_end(args);
}

void notice_print(const char* format, ...) {
    // One write: standard error is unbuffered, and a line must not be torn.
    char line[1024] = "pixtimer: ";
    const size_t prefix = std::strlen(line);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line + prefix, sizeof line - prefix - 1, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, hence the cap: 1500 characters after the 10-byte
    // prefix give end 1022, where the newline replaces the terminator.
    size_t end = n < 0 ? prefix : std::min(prefix + static_cast<size_t>(n), sizeof line - 2);
    line[end++] = '\n';
    std::fwrite(line, 1, end, stderr);
}

bool console_closed() { return console_error == EPIPE; }

bool console_failed(int* error) {
    if (console_error == 0) return false;
    *error = console_error;
    return true;
}

std::string visible_text(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, bytes from 0x80 up, such as UTF-8 text, pass unchanged; a newline
        // becomes \x0a.
        if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}
