// Host name and label of a run, for the run record.
#include "control/run_names.h"

#include <sys/utsname.h>

#include <cstdlib>

std::optional<std::string> run_host_name() {
    struct utsname names {};
    if (uname(&names) != 0 || names.nodename[0] == '\0') return std::nullopt;
    return std::string(names.nodename);
}

std::optional<std::string> run_label() {
    const char* label = std::getenv("PIXTIMER_LABEL");
    if (label == nullptr || *label == '\0') return std::nullopt;
    return std::string(label);
}
