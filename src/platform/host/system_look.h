// A look at the system before a run, for what makes timings unsteady: another
// PIXTIMER at the same time (an advisory lock held for the run), the CPU
// frequency governor and boost, a virtual machine, a busy SMT sibling of the
// CPU we start on, the load against the cores. Never blocks; what the system
// does not tell stays unknown. Readers take the root folder of /proc and /sys.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// An advisory lock (flock) on a file of the runtime directory, held from
// acquire to destruction: contended when another PIXTIMER holds it.
class RunLock {
public:
    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock();

    // $XDG_RUNTIME_DIR/pixtimer.lock, else /tmp/pixtimer-<uid>.lock.
    static std::string default_path();

    // Tries once, without waiting. False when the file cannot be opened.
    bool acquire(const std::string& path);
    bool held() const { return fd_ >= 0 && !contended_; }
    bool contended() const { return contended_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    bool contended_ = false;
    std::string path_;
};

// Busy share of each CPU between two readings of proc/stat ("cpu3 ..." lines;
// the cpu total line left out), busy being all but idle and iowait.
std::map<int, double> cpu_busy_shares(const std::string& stat_before, const std::string& stat_after);

// The CPUs of a thread_siblings_list ("0,8", "0-1", "3"), or nothing.
std::optional<std::vector<int>> parse_cpu_list(const std::string& text);

// The hypervisor's name when proc/cpuinfo's flags say the CPU runs under one
// (from the DMI vendor or sys/hypervisor/type, else "unknown"), "" when they
// say it does not, nothing when there are no flags to tell.
std::optional<std::string> read_virtual_machine(const std::string& root);

struct SystemLook {
    std::optional<std::string> lock_path;  // nothing when no lock file could be opened
    bool other_run = false;                // the lock was held by another PIXTIMER
    std::optional<std::string> governor;   // cpu0's scaling_governor
    std::optional<bool> boost;             // turbo or boost on
    // The hypervisor's name on a virtual machine, "" on bare metal, nothing
    // when the system does not say.
    std::optional<std::string> virtual_machine;
    std::optional<int> cpu;                    // the CPU the run started on
    std::optional<std::vector<int>> siblings;  // its SMT siblings, itself left out
    std::optional<double> sibling_busy;        // the busiest sibling's share over the sample
    std::optional<double> load_average;        // one minute
    int cores = 0;                             // online logical cores
    std::vector<std::string> warnings;         // each a sentence, in the order looked at
};

// Thresholds of the warnings.
inline constexpr double sibling_busy_warning = 0.5;

struct SystemSample {
    std::string stat_before, stat_after;  // proc/stat around a short pause
    std::optional<int> cpu;               // sched_getcpu
    int cores = 0;
};

// The look from the files under root and a sample already taken; the lock's
// outcome comes from lock (may be null: no lock was tried).
SystemLook look_at_system(const std::string& root, const SystemSample& sample, const RunLock* lock);

// The real system: proc/stat sampled over sample_ms around the pause.
SystemSample sample_system(int sample_ms = 100);

extern "C" {
// The wait between the sample's two readings (its own file and a C name, so
// that tests on the virtual clock can leave it out).
void system_sample_pause(int ms);
}
