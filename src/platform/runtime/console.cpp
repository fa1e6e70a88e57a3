// Console output.
#include <cerrno>
#include <cstdio>

#include "platform/runtime/console.h"

namespace {
int console_error = 0;
}  // namespace

void console_vprint(const char* format, va_list args) {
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

bool console_failed(int* error) {
    if (console_error == 0) return false;
    *error = console_error;
    return true;
}

std::string visible_text(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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
