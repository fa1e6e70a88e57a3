// The look at the system before a run, from /proc and /sys under a root.
#include "platform/host/system_look.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/host/interference.h"
#include "platform/host/proc_files.h"

RunLock::~RunLock() {
    if (fd_ >= 0) close(fd_);  // closing lets the lock go
}

// Only an absolute XDG_RUNTIME_DIR is used, so the path does not depend on the working directory.
// The user number in the /tmp name gives each user a file of their own, as in
// "/tmp/pixtimer-1000.lock".
std::string RunLock::default_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return under_root(runtime, "pixtimer.lock");
    return "/tmp/pixtimer-" + std::to_string(getuid()) + ".lock";
}

// Closes the descriptor of an earlier call first, which also lets go of its lock. True means only
// that the question was answered: when another process holds the lock it is true as well, with
// contended() true and held() false.
bool RunLock::acquire(const std::string& path) {
    if (fd_ >= 0) close(fd_);
    path_ = path;
    contended_ = false;
    // O_CLOEXEC matters for the lock: a flock lasts as long as any copy of its descriptor is open,
    // so a program started from here would otherwise keep it. O_NOFOLLOW makes the open fail if
    // the path's last part is a symbolic link.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return false;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        contended_ = errno == EWOULDBLOCK;
        if (!contended_) {  // a file system without locks tells nothing either way
            close(fd_);
            fd_ = -1;
            return false;
        }
        break;
    }
    return true;
}

namespace {

// Ticks counted up since boot; only the difference of two readings says how busy a CPU was in
// between.
struct CpuTimes {
    long long busy = 0, total = 0;
};

// "cpu3 user nice system idle iowait irq softirq steal ..." by CPU number.
std::map<int, CpuTimes> per_cpu_times(const std::string& stat) {
    std::map<int, CpuTimes> times;
    std::istringstream lines(stat);
    for (std::string line; std::getline(lines, line);) {
        // Asks for a digit right after "cpu", which leaves out the total line "cpu  ..." and the
        // lines of other names.
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
        std::istringstream words(line.substr(3));
        int cpu = -1;
        words >> cpu;
        CpuTimes t;
        long long value = 0;
        // Sums the eight values up to steal. The guest times after them are already part of user
        // and nice and would count twice. "cpu3 10 0 5 80 5 0 0 0" gives a total of 100 and 15
        // busy.
        for (int field = 0; field < 8 && words >> value; ++field) {
            t.total += value;
            if (field != 3 && field != 4) t.busy += value;  // idle and iowait are not busy
        }
        // A line with fewer than eight values leaves the stream failed and is dropped, since a
        // partial sum could not be compared with a full one.
        if (cpu >= 0 && !words.fail()) times[cpu] = t;
    }
    return times;
}

std::optional<bool> boost_on(const std::string& root) {
    if (const auto boost = read_first_line(root, "sys/devices/system/cpu/cpufreq/boost")) {
        if (*boost == "1") return true;
        if (*boost == "0") return false;
    }
    // This file has the opposite sense: 0 in no_turbo means boost is on. It is asked only when the
    // first file is missing or holds something other than 0 or 1.
    if (const auto no_turbo = read_first_line(root, "sys/devices/system/cpu/intel_pstate/no_turbo")) {
        if (*no_turbo == "0") return true;
        if (*no_turbo == "1") return false;
    }
    return std::nullopt;
}

std::string percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", share * 100);
    return text;
}

}  // namespace

std::optional<std::string> read_virtual_machine(const std::string& root) {
    const std::optional<std::string> cpuinfo = read_small_file(root, "proc/cpuinfo");
    if (!cpuinfo) return std::nullopt;
    const size_t at = cpuinfo->find("\nflags");
    // The field has to start a line: either the very first one or one after a newline. Where
    // cpuinfo has no such line, as on ARM, which calls it "Features", the question stays open.
    const size_t start = cpuinfo->rfind("flags", 0) == 0 ? 0 : at;
    if (start == std::string::npos) return std::nullopt;
    const size_t end = cpuinfo->find('\n', start + 1);
    // The blanks put around the list let " hypervisor " match as a whole word even when it is the
    // last flag on the line.
    const std::string flags = " " + cpuinfo->substr(start + 1, end - start - 1) + " ";
    if (flags.find(" hypervisor ") == std::string::npos) return std::string();
    const char* const known[][2] = {{"QEMU", "qemu"},           {"KVM", "kvm"},           {"VMware", "vmware"},
                                    {"VirtualBox", "oracle"},   {"innotek", "oracle"},    {"Xen", "xen"},
                                    {"Microsoft", "microsoft"}, {"Amazon EC2", "amazon"}, {"Google", "google"},
                                    {"Parallels", "parallels"}, {"Bochs", "bochs"}};
    // The first file with a known name decides, and within one value the order of the table does:
    // a text with both "QEMU" and "KVM" gives "qemu". The flag has already settled that this is a
    // virtual machine, so from here on only its name can be unknown.
    for (const char* file :
         {"sys/class/dmi/id/sys_vendor", "sys/class/dmi/id/product_name", "sys/class/dmi/id/bios_vendor"}) {
        const std::optional<std::string> value = read_first_line(root, file);
        if (!value) continue;
        for (const auto& k : known)
            if (value->find(k[0]) != std::string::npos) return std::string(k[1]);
    }
    if (const auto type = read_first_line(root, "sys/hypervisor/type"); type && !type->empty()) return *type;
    return std::string("unknown");
}

// Subtracts the two readings CPU by CPU: a total from 1000 to 1100 with busy from 200 to 230 gives
// 0.3. A CPU found in only one reading, for example one that came online in between, gets no
// entry.
std::map<int, double> cpu_busy_shares(const std::string& stat_before, const std::string& stat_after) {
    const std::map<int, CpuTimes> before = per_cpu_times(stat_before), after = per_cpu_times(stat_after);
    std::map<int, double> shares;
    for (const auto& [cpu, b] : after) {
        const auto a = before.find(cpu);
        if (a == before.end()) continue;
        const long long total = b.total - a->second.total, busy = b.busy - a->second.busy;
        // No elapsed ticks would mean a division by zero, and counters that went back would give a
        // share outside 0 to 1; such a CPU is left out instead of shown as idle.
        if (total <= 0 || busy < 0 || busy > total) continue;
        shares[cpu] = static_cast<double>(busy) / static_cast<double>(total);
    }
    return shares;
}

// Each part between commas is one number or a range with both ends included: "0-1" gives 0 and 1,
// "0,8" gives 0 and 8. One malformed part rejects the whole list.
std::optional<std::vector<int>> parse_cpu_list(const std::string& text) {
    std::vector<int> cpus;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        const size_t dash = part.find('-');
        const std::optional<int64_t> first = parse_integer(part.substr(0, dash));
        const std::optional<int64_t> last = dash == std::string::npos ? first : parse_integer(part.substr(dash + 1));
        // The limit on the span keeps a garbled range from filling memory.
        if (!first || !last || *first < 0 || *last < *first || *last - *first > 4096) return std::nullopt;
        for (int64_t c = *first; c <= *last; ++c) cpus.push_back(static_cast<int>(c));
    }
    if (cpus.empty()) return std::nullopt;
    return cpus;
}

// Each finding is filled in on its own, so one the system does not tell leaves the others
// standing. The order of the blocks is the order of the warnings.
SystemLook look_at_system(const std::string& root, const SystemSample& sample, const RunLock* lock) {
    SystemLook look;
    look.cores = sample.cores;
    // When no lock was tried, or the attempt failed, neither state is true and lock_path stays
    // empty.
    if (lock != nullptr && (lock->held() || lock->contended())) {
        look.lock_path = lock->path();
        look.other_run = lock->contended();
        if (look.other_run) {
            look.warnings.push_back("Another PIXTIMER is running on this machine (it holds " + lock->path() +
                                    "): the two runs slow each other down.");
        }
    }

    look.governor = read_first_line(root, "sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    if (look.governor && look.governor->empty()) look.governor.reset();
    if (look.governor && *look.governor != "performance") {
        look.warnings.push_back("The CPU frequency governor is \"" + *look.governor +
                                "\": the clock speed follows the load (\"performance\" holds it).");
    }
    look.boost = boost_on(root);
    // Comparing the optional with true keeps an unknown boost from warning, as an empty optional
    // equals no value.
    if (look.boost == true) {
        look.warnings.push_back("CPU boost is on: the clock speed follows the temperature and the other cores' load.");
    }
    look.virtual_machine = read_virtual_machine(root);
    if (look.virtual_machine && !look.virtual_machine->empty()) {
        look.warnings.push_back("This is a virtual machine (" + *look.virtual_machine +
                                "): other guests may take its CPUs; each test records the steal time.");
    }

    look.cpu = sample.cpu;
    if (look.cpu) {
        const std::string list =
            "sys/devices/system/cpu/cpu" + std::to_string(*look.cpu) + "/topology/thread_siblings_list";
        if (const auto text = read_first_line(root, list)) {
            if (auto cpus = parse_cpu_list(*text)) {
                // The kernel's list includes the CPU itself: for CPU 0, "0,8" leaves 8. An empty
                // list then means no sibling, while no list at all means it is not known.
                std::erase(*cpus, *look.cpu);
                look.siblings = std::move(*cpus);
            }
        }
    }
    if (look.siblings && !look.siblings->empty()) {
        const std::map<int, double> busy = cpu_busy_shares(sample.stat_before, sample.stat_after);
        int busiest = -1;
        for (const int sibling : *look.siblings) {
            const auto found = busy.find(sibling);
            if (found == busy.end()) continue;
            // Keeps the highest share, the first listed on a tie. busiest is set together with it,
            // so the warning below never names CPU -1.
            if (!look.sibling_busy || found->second > *look.sibling_busy) {
                look.sibling_busy = found->second;
                busiest = sibling;
            }
        }
        if (look.sibling_busy && *look.sibling_busy >= sibling_busy_warning) {
            look.warnings.push_back("CPU " + std::to_string(*look.cpu) + " shares its core with CPU " +
                                    std::to_string(busiest) + ", " + percent(*look.sibling_busy) +
                                    " busy: the timed loops share that core.");
        }
    }

    look.load_average = read_load_average(root);
    // Warns once the load leaves less than one whole core over: with 8 cores, 7.00 passes and 7.20
    // warns.
    if (look.load_average && look.cores > 0 && *look.load_average > look.cores - 1) {
        char text[160];
        std::snprintf(text, sizeof text, "The load average is %.2f on %d cores: no core is free for this run.",
                      *look.load_average, look.cores);
        look.warnings.emplace_back(text);
    }
    return look;
}

SystemSample sample_system(int sample_ms) {
    SystemSample sample;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    sample.cores = cores > 0 ? static_cast<int>(cores) : 0;
    // This is the CPU at this moment; the scheduler may move the thread later, so the sibling
    // findings hold for where the run started.
    if (const int cpu = sched_getcpu(); cpu >= 0) sample.cpu = cpu;
    sample.stat_before = read_small_file("/", "proc/stat").value_or("");
    // The pause must lie between the two readings, as the shares come from what the counters
    // gained. Linux commonly counts 100 ticks a second here, so 100 ms gives about 10 ticks per
    // CPU and shares in steps of about 10 %.
    system_sample_pause(sample_ms);
    sample.stat_after = read_small_file("/", "proc/stat").value_or("");
    return sample;
}
