// The results log: opened once per run for appending, a header per run and a
// line per mode cycle, every "\n" stored as CR LF, each written whole.
#include "control/results_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/append_file.h"
#include "edition.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"

namespace {

AppendFile log_file;
// The errno of the last result line that failed. It is kept here because the caller prints the
// mode's report before it ends the run, and that printing can change errno.
int last_error = 0;

[[noreturn]] void fail(const char* what, int error) {
    console_print(" Cannot %s results file %s: %s\n", what, visible_text(log_file.name()).c_str(),
                  std::strerror(error));
    abandon_results_log();
    exit_program(1, "Cannot write results file");
}

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A va_list can be walked only once, so the call that measures takes the copy and the call
    // that writes takes args.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative n, which is a formatting error, gives an empty text. Otherwise the string has
    // exactly n characters, and the size + 1 below lets vsnprintf put its zero on the string's own
    // terminator.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::string log_text(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + 16);
    for (const char c : text) {
        // "a\n" is stored as "a\r\n". A "\r" already in the text stays, so a text must pass
        // through here only once.
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

bool open_results_log(const char* name, std::string* reason) { return log_file.open(name, reason); }

void write_log_header(const char* date_stamp) {
    std::string columns = " Wide High Col";
    for (const TestName& test : test_names) columns += format("%9s", test.log_column);
    const std::string header =
        format("\n\n       DID Ovevo Rava %s, %s ", version_text, date_stamp) +
        format("                %s\n\n", attribution_text) + "                    Via Watcom Version 11\n\n" +
        "               .......... Millions of Pixels Per Second ...........\n\n" + columns + "\n\n";
    if (!log_file.write_whole(log_text(header))) fail("write", errno);
}

std::string log_line(const ScreenMode& mode, const TestResults& results) {
    // The widths match the header's columns: 5 + 1 + 4 + 1 + 3 is the 14 characters of " Wide High
    // Col", and each rate takes 9, like the "%9s" of its heading.
    std::string line = format("%5d %4d %3d", mode.width, mode.height, mode.colour_count);
    for (const TestResult& r : results) line += format(" %8.3f", r.mpixels_per_second);
    return line;
}

bool write_log_line(const ScreenMode& mode, const TestResults& results) {
    if (log_file.write_whole(log_text(log_line(mode, results) + "\n"))) return true;
    last_error = errno;
    return false;
}

// EIO stands in when no errno was kept, so the message still has a reason.
void fail_results_log() { fail("write", last_error != 0 ? last_error : EIO); }

void close_results_log() {
    if (!log_file.is_open()) return;
    // Cleared first, so that a value left by an earlier call is not reported as the reason the
    // close failed.
    errno = 0;
    if (!log_file.close()) fail("close", errno != 0 ? errno : EIO);
}

void abandon_results_log() { log_file.abandon(); }
