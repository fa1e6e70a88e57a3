// What this machine is, as the system tells it, for the run record: the CPU,
// its caches, the memory, the kernel, the frequency governor, whether it is
// a virtual machine. Anything the system does not tell stays unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct MachineInfo {
    std::string cpu;  // model name
    int logical_cores = 0;
    std::optional<int64_t> cache_l1d, cache_l1i, cache_l2, cache_l3;  // bytes
    std::optional<int64_t> memory_bytes;
    std::string kernel;  // "Linux 6.1.0-18-amd64 x86_64"
    std::optional<std::string> governor;
    // The hypervisor's name when the system says it runs on one, "" when it
    // says it does not, nothing when it does not say.
    std::optional<std::string> virtual_machine;
};

MachineInfo read_machine_info();
