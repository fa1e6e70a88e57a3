// The interference snapshot's readers and what two snapshots tell.
#include "platform/host/interference.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/host/proc_files.h"
#include "platform/host/thread_clock.h"

namespace {

// The value after the colon of a "name : value" line of a sched file.
std::optional<int64_t> sched_field(const std::string& text, std::string_view name) {
    // The key is the text before the line's first colon, less its padding, so a line
    // "se.nr_migrations   :   12" gives 12 for "se.nr_migrations". The first line with that key
    // decides: if its value is no whole integer, the answer is nothing and later lines are not
    // tried.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (key == name) return parse_integer(line.substr(colon + 1));
    }
    return std::nullopt;
}

// The blank-separated words of a line.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// RUSAGE_THREAD counts for the calling thread alone and from its start, so a single value says
// little: two snapshots taken on the same thread have to be subtracted.
std::optional<int64_t> involuntary_switches_now() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return std::nullopt;
    return static_cast<int64_t>(usage.ru_nivcsw);
}

// The growth of a counter from a to b. Equal readings give 0, a known "nothing happened", which
// callers must keep apart from the empty result of a missing reading.
template <class T>
std::optional<T> difference(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a || !b || *b < *a) return std::nullopt;  // a counter that went back is no reading
    return *b - *a;
}

}  // namespace

// proc/thread-self leads to the thread that opens it, so this has to run on the thread being
// timed.
std::optional<int64_t> read_migrations(const std::string& root) {
    const std::optional<std::string> text = read_small_file(root, "proc/thread-self/sched");
    if (!text) return std::nullopt;
    return sched_field(*text, "se.nr_migrations");
}

std::optional<int64_t> read_steal_ticks(const std::string& root) {
    const std::optional<std::string> text = read_first_line(root, "proc/stat");
    if (!text) return std::nullopt;
    const std::vector<std::string> words = words_of(*text);
    // The name must be exactly "cpu", the sum over all cores, not "cpu0". Counting the name as
    // word 0, the eighth value is words[8]: "cpu 10 0 5 100 2 0 1 7" has nine words and gives 7. A
    // shorter line has no steal value and leaves it unknown.
    if (words.size() < 9 || words[0] != "cpu") return std::nullopt;
    const std::optional<int64_t> steal = parse_integer(words[8]);
    if (!steal || *steal < 0) return std::nullopt;
    return steal;
}

std::optional<int64_t> read_cpu_pressure_us(const std::string& root) {
    const std::optional<std::string> text = read_first_line(root, "proc/pressure/cpu");
    if (!text) return std::nullopt;
    const std::vector<std::string> words = words_of(*text);
    if (words.empty() || words[0] != "some") return std::nullopt;
    // Finds the total by its prefix, not its position: "some avg10=0.00 avg60=0.00 avg300=0.00
    // total=1234" gives 1234. The 6 below is the length of "total=".
    for (const std::string& w : words) {
        if (w.rfind("total=", 0) != 0) continue;
        const std::optional<int64_t> total = parse_integer(std::string_view(w).substr(6));
        if (!total || *total < 0) return std::nullopt;
        return total;
    }
    return std::nullopt;
}

std::optional<double> read_load_average(const std::string& root) {
    const std::optional<std::string> text = read_first_line(root, "proc/loadavg");
    if (!text) return std::nullopt;
    const std::vector<std::string> words = words_of(*text);
    if (words.size() < 3) return std::nullopt;
    const std::optional<double> load = parse_number(words[0]);
    if (!load || *load < 0) return std::nullopt;
    return load;
}

InterferenceSnapshot take_interference_snapshot(const std::string& root) {
    InterferenceSnapshot s;
    // A negative time is taken as no reading, so the field stays unknown instead of spoiling the
    // later difference.
    if (const int64_t cpu = thread_cpu_ns(); cpu >= 0) s.thread_cpu_ns = cpu;
    s.involuntary_switches = involuntary_switches_now();
    s.migrations = read_migrations(root);
    s.steal_ticks = read_steal_ticks(root);
    s.pressure_us = read_cpu_pressure_us(root);
    s.load_average = read_load_average(root);
    return s;
}

Interference interference_between(const InterferenceSnapshot& start, const InterferenceSnapshot& end,
                                  double wall_seconds, long ticks_per_second, long cores) {
    Interference i;
    i.wall_seconds = wall_seconds;
    // With 1.5 s of CPU time over 2 s of wall time the share is 0.75, lost is 0.25 and the loop
    // counts as interfered. Without both readings interfered stays false, so false alone does not
    // prove a quiet loop: cpu_share must be known too.
    if (const auto cpu = difference(start.thread_cpu_ns, end.thread_cpu_ns)) {
        i.cpu_seconds = static_cast<double>(*cpu) * 1e-9;
        if (wall_seconds > 0) {
            i.cpu_share = *i.cpu_seconds / wall_seconds;
            // The CPU and wall times come from separate measurements, so the share can come out
            // slightly above 1; the maximum keeps lost from going negative.
            i.lost = std::max(0.0, 1 - *i.cpu_share);
            i.interfered = *i.cpu_share < interfered_below_cpu_share;
        }
    }
    i.involuntary_switches = difference(start.involuntary_switches, end.involuntary_switches);
    i.migrations = difference(start.migrations, end.migrations);
    if (const auto steal = difference(start.steal_ticks, end.steal_ticks);
        steal && wall_seconds > 0 && ticks_per_second > 0 && cores > 0) {
        // Ticks become seconds, then a share of the time all cores had together: 100 ticks at 100
        // per second are 1 s, which over 5 s on 4 cores is 1 / 20 = 0.05.
        i.steal_share = static_cast<double>(*steal) / static_cast<double>(ticks_per_second) /
                        (wall_seconds * static_cast<double>(cores));
    }
    if (const auto pressure = difference(start.pressure_us, end.pressure_us); pressure && wall_seconds > 0) {
        // The pressure total is in microseconds and is not divided by the cores: 500000 over 2 s
        // of wall time gives 0.25.
        i.pressure_share = static_cast<double>(*pressure) * 1e-6 / wall_seconds;
    }
    i.load_start = start.load_average;
    i.load_end = end.load_average;
    return i;
}

Interference interference_between(const InterferenceSnapshot& start, const InterferenceSnapshot& end,
                                  double wall_seconds) {
    // sysconf gives -1 when it cannot tell; the checks for values above 0 then leave steal_share
    // unknown.
    return interference_between(start, end, wall_seconds, sysconf(_SC_CLK_TCK), sysconf(_SC_NPROCESSORS_ONLN));
}
