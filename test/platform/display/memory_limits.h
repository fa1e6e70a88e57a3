// The real program under address-space limits (ulimit -v) with each display:
// the limits, one table for every display, start at the least the program
// needs to load on this machine and step up past where the display's thread,
// its library and its first picture need more; every run must end cleanly.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "report_format.h"

namespace memory_limits {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The address and thread sanitizers map terabytes of shadow memory at start:
// no limit lets the program load. Their runs go through the room seam instead
// (the display tests in process).
constexpr const char* skip_reason =
    "the sanitizer reserves terabytes of address space at start, so no ulimit -v lets the program run; "
    "the displays' failing room is tested in process through the seams";
#else
constexpr const char* skip_reason = nullptr;
#endif

inline std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The least limit in kB under which the program loads and ends (its help
// screen), found by halving.
inline long least_to_load(const std::string& binary) {
    long low = 1000, high = 1000000;
    while (high - low > 250) {
        const long mid = (low + high) / 2;
        const std::string command = "ulimit -v " + std::to_string(mid) + " && PIXTIMER_DISPLAY=none '" + binary +
                                    "' S x </dev/null >/dev/null 2>&1";
        (std::system(command.c_str()) == 0 ? high : low) = mid;
    }
    return high;
}

// From the least to load up to where every display runs whole: fine steps
// where the threads start and the first window or picture is made.
inline std::vector<long> limits(const std::string& binary) {
    const long least = least_to_load(binary);
    std::vector<long> kb;
    for (const long above : {0, 1000, 2000, 3000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000,
                             24000, 27000, 30000, 36000, 48000})
        kb.push_back(least + above);
    return kb;
}

// What a run left: its exit status, console text, standard error, log and
// record (the console is the pane's text for the terminal).
struct Outcome {
    long limit_kb = 0;
    int status = -1;  // as from waitpid; -1 when it never ended
    std::string console;
    std::string err;
    std::string log;
    std::string record;
};

// Runs `one` for every limit, a few at a time (each in its own folder).
inline std::vector<Outcome> run_all(const std::vector<long>& kb, const std::function<Outcome(long)>& one) {
    std::vector<Outcome> outcomes;
    constexpr size_t at_once = 4;
    for (size_t i = 0; i < kb.size(); i += at_once) {
        std::vector<std::future<Outcome>> running;
        for (size_t j = i; j < kb.size() && j < i + at_once; ++j)
            running.push_back(std::async(std::launch::async, one, kb[j]));
        for (auto& r : running) outcomes.push_back(r.get());
    }
    return outcomes;
}

// The program run straight (headless, or the window on the display its
// variables name) in folder/<limit>, under the limit.
inline Outcome run_direct(const std::string& binary, const fs::path& folder, long kb, const std::string& variables) {
    const fs::path dir = folder / std::to_string(kb);
    fs::create_directories(dir);
    const std::string command = "cd '" + dir.string() + "' && ulimit -v " + std::to_string(kb) +
                                " && exec env -u DISPLAY -u WAYLAND_DISPLAY -u PIXTIMER_DISPLAY " + variables + " '" +
                                binary + "' S 1 E 0 C 16 </dev/null >out.txt 2>err.txt";
    Outcome o;
    o.limit_kb = kb;
    o.status = std::system(command.c_str());
    o.console = file_text(dir / "out.txt");
    o.err = file_text(dir / "err.txt");
    o.log = file_text(dir / "VideoLOG.txt");
    o.record = file_text(dir / "VideoLOG.txt.jsonl");
    return o;
}

// A clean end: the whole run (exit 0), or out of memory said as headless says
// it (exit 1), never a signal; nothing on standard error but our own lines;
// the log's lines whole; the record ended.
inline void expect_clean_end(const Outcome& o) {
    SCOPED_TRACE("ulimit -v " + std::to_string(o.limit_kb));
    ASSERT_NE(o.status, -1) << "did not end";
    ASSERT_TRUE(WIFEXITED(o.status)) << "ended by signal " << WTERMSIG(o.status) << "\n" << o.err << o.console;
    const int code = WEXITSTATUS(o.status);
    EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << o.err << o.console;
    if (code == 1) {
        const bool said = o.console.find("Out of memory while ") != std::string::npos ||
                          o.console.find("Can't set graphics mode 1") != std::string::npos;
        EXPECT_TRUE(said) << o.console;
    }
    for (const std::string& line : report_format::lines_of(o.err)) EXPECT_EQ(line.rfind("pixtimer: ", 0), 0u) << line;
    if (!o.log.empty()) {
        EXPECT_EQ(o.log.substr(o.log.size() - 2), "\r\n") << "the log's last line is unfinished";
        size_t modes = 0;
        for (const std::string& line : report_format::lines_of(o.log)) {
            if (line.empty() || line[0] != ' ' || line.find_first_not_of(' ') == std::string::npos) continue;
            if (std::isdigit(static_cast<unsigned char>(line[line.find_first_not_of(' ')]))) {
                EXPECT_TRUE(report_format::is_log_line(line)) << line;
                ++modes;
            }
        }
        if (code == 0) {
            EXPECT_EQ(modes, 1u) << o.log;
        }
    }
    if (!o.record.empty()) {
        EXPECT_NE(o.record.find("{\"type\":\"end\""), std::string::npos) << o.record;
    }
}

// The table reaches from too little to enough: some runs ran short, some ran
// whole (else it tests nothing on this machine).
inline void expect_both_ends(const std::vector<Outcome>& outcomes) {
    size_t whole = 0, short_of_memory = 0;
    for (const Outcome& o : outcomes) {
        if (o.status != -1 && WIFEXITED(o.status)) (WEXITSTATUS(o.status) == 0 ? whole : short_of_memory) += 1;
    }
    EXPECT_GT(whole, 0u);
    EXPECT_GT(short_of_memory, 0u);
}

}  // namespace memory_limits
