// The system sample's wait, apart from the sample so that tests can wrap it.
#include <ctime>

#include "platform/host/system_look.h"

void system_sample_pause(int ms) {
    if (ms <= 0) return;
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}
