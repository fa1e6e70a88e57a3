// Fuzz target: the command-line reader. Input: the arguments after the
// program's name, each ended by a NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control/parameters.h"
#include "platform/runtime/exit.h"
#include "seams.h"

namespace {

// What the reader promises whatever the arguments: checked here, so that a
// broken promise is a crash the fuzzer keeps.
void check(bool promise) {
    if (!promise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        seams::reset();
        seams::capture_console();  // the echo and the help screen
        seams::script_keys({});    // the help screen's key wait returns at once
        return true;
    }();
    (void)ready;
    seams::clear_console();

    std::vector<std::string> words{"pixtimer"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 40; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    RunSettings settings;
    bool accepted = true;
    try {
        read_parameters(static_cast<int>(words.size()), argv.data(), "Tue Mar  5 09:07:03 1996\n", settings);
    } catch (const ProgramExit& e) {
        check(e.code == 0);  // only the help screen ends the reading
        accepted = false;
    }
    check(std::memchr(settings.log_name, '\0', sizeof settings.log_name) != nullptr);
    if (accepted) {
        check(settings.run_seconds >= 1 && settings.run_seconds <= 600);
        check(settings.passes >= 1);
        check(settings.res640 == 0 || settings.res640 == 1);
        check(settings.res800 == 0 || settings.res800 == 1);
        check(settings.res1024 == 0 || settings.res1024 == 1);
        check((settings.colours16 == 16 && settings.colours256 == 256) ||
              (settings.colours16 == 16 && settings.colours256 == 0) ||
              (settings.colours16 == 0 && settings.colours256 == 256));
        check(settings.log_name[0] != '\0');
        // The echo shows no control byte of its own (a log name's are escapes).
        for (const char c : seams::console_text()) check(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
    }
    return 0;
}
