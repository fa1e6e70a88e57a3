// The look before a run, said on standard error.
#include "control/system_check.h"

#include <cstdio>

SystemCheck::SystemCheck(int sample_ms) {
    lock_.acquire(RunLock::default_path());
    look_ = look_at_system("/", sample_system(sample_ms), &lock_);
    for (const std::string& warning : look_.warnings) std::fprintf(stderr, "pixtimer: warning: %s\n", warning.c_str());
    std::fflush(stderr);
}
