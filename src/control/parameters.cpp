// The command line: up to seven keyword/value pairs, each keyword known by its
// first letter, echoed on one line; anything not accepted shows the help screen.
#include "control/parameters.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "edition.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"
#include "platform/runtime/keyboard.h"

namespace {

// Keywords stand at the odd positions 1, 3, up to 13, each with its value after it, which makes
// seven pairs; arguments from argv[15] on are not looked at.
constexpr int last_keyword_position = 13;
// One byte of the field is kept for the terminating null.
constexpr size_t log_name_max = sizeof(RunSettings::log_name) - 1;

// The cast matters for bytes above 127: where char is signed they are negative, and isspace is
// undefined for such values.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A leading, optionally signed decimal number (blanks before it skipped,
// anything after it ignored). False when there is none or it does not fit
// in 32 bits.
bool read_decimal(const char* text, int32_t* value) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    // Either sign is stepped over, but only a minus sets the flag. A sign with no digit right
    // after it is refused by the next check.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // The limit is one above INT32_MAX because the magnitude of INT32_MIN is 2147483648.
        // Checking after each digit also keeps the 64-bit sum from overflowing on a long row of
        // digits.
        if (magnitude > int64_t{INT32_MAX} + 1) return false;
    }
    const int64_t v = negative ? -magnitude : magnitude;
    // Settles the one magnitude the loop lets through for both signs: -2147483648 is accepted,
    // 2147483648 is not.
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Reads one keyword's value, echoes it and stores it; false when not accepted.
bool accept(char keyword, const char* value_text, RunSettings& s) {
    // The log name is the one value that is text, so it is handled before the number is read.
    if (keyword == 'L') {
        const char* word = value_text;
        while (is_blank(*word)) ++word;
        // The name ends at the first blank, so a quoted "my log.txt" gives "my"; a value that is
        // empty or all blanks is refused.
        size_t length = 0;
        while (word[length] != '\0' && !is_blank(word[length])) ++length;
        if (length == 0) return false;
        if (length > log_name_max) {
            // Echo what the name could hold, then refuse it.
            console_print("Log %s, ", visible_text(std::string(word, log_name_max)).c_str());
            return false;
        }
        // The length is at most log_name_max here, so the name and its null both fit.
        std::memcpy(s.log_name, word, length);
        s.log_name[length] = '\0';
        console_print("Log %s, ", visible_text(s.log_name).c_str());
        return true;
    }

    int32_t v = 0;
    // Text that is no number is refused without an echo, while a number out of range is echoed
    // first and then refused.
    if (!read_decimal(value_text, &v)) return false;
    switch (keyword) {
        case 'S':
            console_print("Secs %d, ", v);
            if (v < 1 || v > 600) return false;
            s.run_seconds = v;
            return true;
        case 'P':
            console_print("Passes %d, ", v);
            if (v < 1) return false;
            s.passes = v;
            return true;
        case 'R':
            console_print("Res %d, ", v);
            if (v == 640) {
                // Stored as 2 so that the subtraction at the end of read_parameters leaves 1,
                // which keeps 640 selected when it was asked for by name.
                s.res640 = 2;
            } else if (v == 800) {
                s.res800 = 1;
            } else if (v == 1024) {
                s.res1024 = 1;
            } else {
                return false;
            }
            return true;
        case 'C':
            console_print("Color %d, ", v);
            if (v == 16) {
                // Each choice clears the other, so the last C given wins; with no C both fields
                // stay as the caller set them.
                s.colours16 = 16;
                s.colours256 = 0;
            } else if (v == 256) {
                s.colours16 = 0;
                s.colours256 = 256;
            } else {
                return false;
            }
            return true;
        case 'E':
            console_print("Ending %d, ", v);
            // No range check: 0 and negative values have meanings of their own, no pauses and a
            // wait for a key.
            s.ending_delay = v;
            return true;
        default: return false;
    }
}

}  // namespace

void read_parameters(int argc, char** argv, const char* date_stamp, RunSettings& settings) {
    bool res_given = false;
    for (int p = 1; p <= last_keyword_position; p += 2) {
        if (p >= argc) continue;
        bool keyword_ok = false;
        // Reached only when there is at least one argument, so a run without parameters prints no
        // heading.
        if (p == 1) console_print("\n COMMAND ");
        // Only the first letter counts, in either case: "Secs", "s" and "Sound" all select S.
        const char keyword = static_cast<char>(std::toupper(static_cast<unsigned char>(argv[p][0])));
        // strchr also finds the terminating null, so an empty argument needs its own test. A
        // keyword without a value fails before accept is called, which keeps argv[p + 1] in range.
        if (std::strchr("SPRCEL", keyword) != nullptr && keyword != '\0' && p + 1 < argc &&
            accept(keyword, argv[p + 1], settings)) {
            keyword_ok = true;
            if (keyword == 'R') res_given = true;
        }
        // show_help does not return, so the first pair refused ends the program and settings
        // stored by earlier pairs are never used.
        if (!keyword_ok) show_help(date_stamp);
    }
    // Done once after the loop, however many R pairs came: R 640 with R 800 leaves res640 at 2 - 1
    // = 1, while R 800 alone takes one from its starting value.
    if (res_given) settings.res640 -= 1;
}

void show_help(const char* date_stamp) {
    console_print("\n\n     HELP  DID Ovevo Rava %s %s ", version_text, date_stamp);
    console_print("                 %s\n\n", attribution_text);
    console_print(" The program can have up to 6 run time parameters with the following format\n\n");
    console_print("  Secs x     or S x   - Run seconds each test  x = 1-600   default  10\n");
    console_print("  Passex x   or P x   - Number of test passes  x = 1+      default   1\n");
    console_print("  Res x      or R x   - Resolution can be all              default 640\n");
    console_print("                        R 640, R 800, R 1024                          \n");
    console_print("  Color x    or C x   - Number of colours  x = 16 or 256   default 16 & 256\n");
    console_print("  Ending x   or E x   - Delay after last test  x = 1+      default   5\n");
    console_print("                E 0     Remove all delays and pauses                  \n");
    console_print("                E -1    Wait for key press                            \n");
    console_print("  Log  nn    or L nn  - User defined log file nn = name    default VideoLOG.txt\n");
    console_print("\n");
    console_print(" Example commands to run each test for 20 seconds at all resolutions with 256\n");
    console_print("             colours and 10 passes at 1 resolution with user defined log file\n");
    console_print("\n");
    console_print("      PIXTIMER Secs 20,   R 640, R 800, R 1024, C 256  \n");
    console_print("      PIXTIMER Passes 10, R 800, Log mylog.txt   \n");
    console_print("\n");
    console_print(" Press any key to end\n");
    wait_key();
    // The code is 0 for a refused parameter too, so a calling script cannot tell it from a
    // complete run by the exit code.
    exit_program(0);
}
