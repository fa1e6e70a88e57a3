// The current step of the run, kept in a fixed buffer: saying it must not
// need memory.
#include "control/activity.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {
char current[64] = "starting";
}  // namespace

Activity::Activity(const char* what, const char* detail) : exceptions_(std::uncaught_exceptions()) {
    std::memcpy(previous_, current, sizeof current);
    if (detail != nullptr)
        std::snprintf(current, sizeof current, "%s %s test", what, detail);
    else
        std::snprintf(current, sizeof current, "%s", what);
}

// Out of memory goes through as an exception: the step it stopped stays named
// for the message that catches it.
Activity::~Activity() {
    if (std::uncaught_exceptions() > exceptions_) return;
    std::memcpy(current, previous_, sizeof current);
}

const char* Activity::now() { return current; }
