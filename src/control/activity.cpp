// The current step of the run, kept in a fixed buffer: saying it must not
// need memory.
#include "control/activity.h"

#include <cstdio>
#include <cstring>

namespace {
char current[64] = "starting";
}  // namespace

Activity::Activity(const char* what, const char* detail) {
    std::memcpy(previous_, current, sizeof current);
    if (detail != nullptr)
        std::snprintf(current, sizeof current, "%s %s test", what, detail);
    else
        std::snprintf(current, sizeof current, "%s", what);
}

Activity::~Activity() { std::memcpy(current, previous_, sizeof current); }

const char* Activity::now() { return current; }
