// The results log: opened once per run for appending, a header per run and a
// line per mode cycle, every "\n" stored as CR LF and flushed when written.
#include "results_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "edition.h"
#include "runtime.h"

namespace {

std::FILE* log_file = nullptr;
std::string log_path;  // for the failure message

[[noreturn]] void fail(const char* what, int error) {
    console_print(" Cannot %s results file %s: %s\n", what, log_path.c_str(), std::strerror(error));
    abandon_results_log();
    exit_program(1);
}

// One formatted write, line ends converted, then flushed.
__attribute__((format(printf, 1, 2))) void log_print(const char* format, ...) {
    if (log_file == nullptr) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);

    std::string bytes;
    bytes.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), log_file) != bytes.size() || std::fflush(log_file) != 0 ||
        std::ferror(log_file)) {
        fail("write", errno != 0 ? errno : EIO);
    }
}

}  // namespace

bool open_results_log(const char* name) {
    abandon_results_log();
    // Binary, so that the CR LF conversion above is the only one.
    log_file = std::fopen(name, "a+b");
    if (log_file == nullptr) return false;
    log_path = name;
    return true;
}

void write_log_header(const char* date_stamp) {
    log_print("\n\n       DID Ovevo Rava %s, %s ", version_text, date_stamp);
    log_print("                %s\n\n", attribution_text);
    log_print("                    Via Watcom Version 11\n\n");
    log_print("               .......... Millions of Pixels Per Second ...........\n\n");
    std::string columns = " Wide High Col";
    for (const TimedTest& test : timed_tests) columns += test.log_column;
    log_print("%s\n\n", columns.c_str());
}

void write_log_line(const ScreenMode& mode, const TestResults& results) {
    std::string line(64, '\0');
    int n = std::snprintf(line.data(), line.size(), "%5d %4d %3d", mode.width, mode.height, mode.colour_count);
    line.resize(static_cast<size_t>(n));
    for (const TestResult& r : results) {
        char rate[400];  // a double in %8.3f needs at most 309 digits before the point
        std::snprintf(rate, sizeof rate, " %8.3f", r.mpixels_per_second);
        line += rate;
    }
    log_print("%s\n", line.c_str());
}

void close_results_log() {
    if (log_file == nullptr) return;
    std::FILE* f = log_file;
    log_file = nullptr;
    errno = 0;
    const bool flushed = std::fflush(f) == 0;
    const int flush_error = errno;
    const bool closed = std::fclose(f) == 0;
    if (!flushed) fail("write", flush_error != 0 ? flush_error : EIO);
    if (!closed) fail("close", errno != 0 ? errno : EIO);
}

void abandon_results_log() {
    if (log_file == nullptr) return;
    std::fclose(log_file);
    log_file = nullptr;
}
