// The look at the system before a run: another PIXTIMER's lock taken or found
// held (and held for the run), the system's state sampled, and each warning
// said on standard error, never on standard output.
#pragma once

#include "platform/host/system_look.h"

class SystemCheck {
public:
    // Looks at the real system; sample_ms is the pause over which the busy
    // share of the SMT siblings is sampled.
    explicit SystemCheck(int sample_ms = 50);
    SystemCheck(const SystemCheck&) = delete;
    SystemCheck& operator=(const SystemCheck&) = delete;

    const SystemLook& look() const { return look_; }

private:
    RunLock lock_;  // released when the run ends
    SystemLook look_;
};
