// The machine as /proc, /sys and uname describe it.
#include "platform/host/machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/host/system_look.h"

namespace {

// Nothing when the file cannot be opened or is empty, as getline then reads no characters; a first
// line of blanks alone gives an empty string instead.
std::optional<std::string> read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.pop_back();
    return line;
}

// "32K", "1024K", "32M" as sysfs gives cache sizes.
std::optional<int64_t> size_of(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    int64_t value = 0;
    try {
        // stoll stores in used how many characters the number took, and the rest is the unit:
        // "32K" gives 32 with used 2, then "K" makes it 32768. It throws when there is no number
        // or it does not fit, which ends as an unknown size.
        value = std::stoll(text, &used);
    } catch (...) {
        return std::nullopt;
    }
    const std::string unit = text.substr(used);
    if (unit == "K") return value * 1024;
    if (unit == "M") return value * 1024 * 1024;
    if (unit == "G") return value * 1024 * 1024 * 1024;
    if (unit.empty()) return value;
    return std::nullopt;
}

// The first value of a field of /proc/cpuinfo ("model name"), if any.
std::optional<std::string> cpuinfo_field(const std::string& cpuinfo, const std::string& field) {
    for (size_t at = cpuinfo.find(field); at != std::string::npos; at = cpuinfo.find(field, at + 1)) {
        // The name may also turn up inside another line's value, so only a match at the start of a
        // line counts.
        if (at != 0 && cpuinfo[at - 1] != '\n') continue;
        const size_t colon = cpuinfo.find(':', at), end = cpuinfo.find('\n', at);
        // A colon past the line's end belongs to a later line. On a last line without a newline,
        // end is npos: this test still passes, and substr below stops at the end of the text.
        if (colon == std::string::npos || colon > end) continue;
        std::string value = cpuinfo.substr(colon + 1, end - colon - 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return std::nullopt;
}

}  // namespace

MachineInfo read_machine_info() {
    MachineInfo m;
    std::ifstream in("/proc/cpuinfo");
    const std::string cpuinfo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    utsname names{};
    const bool have_names = uname(&names) == 0;
    // Some kernels, many on ARM among them, write no "model name"; the machine name from uname,
    // such as "aarch64", then takes its place.
    m.cpu = cpuinfo_field(cpuinfo, "model name").value_or(have_names ? names.machine : "");
    m.logical_cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    for (int i = 0; i < 8; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/";
        const auto level = read_line(dir + "level"), type = read_line(dir + "type"), size = read_line(dir + "size");
        // An index folder that is missing or incomplete is passed over, and the later ones are
        // still tried.
        if (!level || !type || !size) continue;
        const auto bytes = size_of(*size);
        // Level 1 is told apart by type, as data and instructions have caches of their own there;
        // levels 2 and 3 are taken whatever their type.
        if (*level == "1" && *type == "Data") m.cache_l1d = bytes;
        if (*level == "1" && *type == "Instruction") m.cache_l1i = bytes;
        if (*level == "2") m.cache_l2 = bytes;
        if (*level == "3") m.cache_l3 = bytes;
    }
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    // Either sysconf call may give -1, and the product of such values would be nonsense. The cast
    // comes before the multiplication so that it is done in 64 bits even where long has 32.
    if (pages > 0 && page > 0) m.memory_bytes = static_cast<int64_t>(pages) * page;
    if (have_names) m.kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;
    m.governor = read_line("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    m.virtual_machine = read_virtual_machine("/");
    return m;
}
