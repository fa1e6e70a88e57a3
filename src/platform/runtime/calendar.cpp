// Calendar time and its ctime text.
#include "platform/runtime/calendar.h"

#include <cstdio>

void format_ctime(std::time_t when, char out[26]) {
    std::tm parts{};
    // The day and time fields have fixed widths, so a four-digit year fills all 26 bytes; a longer
    // one takes the fallback.
    if (localtime_r(&when, &parts) == nullptr || std::strftime(out, 26, "%a %b %e %H:%M:%S %Y\n", &parts) == 0) {
        std::snprintf(out, 26, "%s", "Thu Jan  1 00:00:00 1970\n");
    }
}

std::time_t calendar_time() { return std::time(nullptr); }
