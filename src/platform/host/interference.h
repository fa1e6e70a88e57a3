// What else the machine was doing while a timed loop ran: a snapshot of this
// thread's CPU time, its involuntary context switches and migrations, the
// machine's steal time, CPU pressure and load, taken before and after the
// loop. Each reader takes the root folder of /proc (tests hand it a fixture
// folder); a file that is missing, unreadable or malformed leaves its field
// unknown and costs nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct InterferenceSnapshot {
    std::optional<int64_t> thread_cpu_ns;         // CLOCK_THREAD_CPUTIME_ID
    std::optional<int64_t> involuntary_switches;  // getrusage(RUSAGE_THREAD)
    std::optional<int64_t> migrations;            // proc/thread-self/sched, se.nr_migrations
    std::optional<int64_t> steal_ticks;           // proc/stat, the cpu line's eighth value
    std::optional<int64_t> pressure_us;           // proc/pressure/cpu, "some" total
    std::optional<double> load_average;           // proc/loadavg, the first (one minute)
};

// The readers, each of one file under root ("/" for the real system).
std::optional<int64_t> read_migrations(const std::string& root);
std::optional<int64_t> read_steal_ticks(const std::string& root);
std::optional<int64_t> read_cpu_pressure_us(const std::string& root);
std::optional<double> read_load_average(const std::string& root);

// Every field now, for the calling thread.
InterferenceSnapshot take_interference_snapshot(const std::string& root = "/");

// A loop is interfered when its thread had less than this share of the
// loop's wall time on a CPU.
inline constexpr double interfered_below_cpu_share = 0.9;

// What came between two snapshots of one thread, over the loop's wall time.
struct Interference {
    double wall_seconds = 0;
    std::optional<double> cpu_seconds;
    std::optional<double> cpu_share;  // cpu over wall
    std::optional<double> lost;       // 1 - cpu share, never below 0
    bool interfered = false;          // cpu share below interfered_below_cpu_share
    std::optional<int64_t> involuntary_switches;
    std::optional<int64_t> migrations;
    std::optional<double> steal_share;     // steal over wall time of all the cores
    std::optional<double> pressure_share;  // time some task waited for a CPU, over wall time
    std::optional<double> load_start, load_end;
};

// ticks_per_second: USER_HZ of the steal ticks; cores: online logical cores.
Interference interference_between(const InterferenceSnapshot& start, const InterferenceSnapshot& end,
                                  double wall_seconds, long ticks_per_second, long cores);

// interference_between with this system's ticks and cores.
Interference interference_between(const InterferenceSnapshot& start, const InterferenceSnapshot& end,
                                  double wall_seconds);
