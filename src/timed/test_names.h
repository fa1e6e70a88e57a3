// The timed tests by name, in run order: one list for the benchmark and the results program. Plain data, no
// dependencies, so that either program can include it.
#pragma once

#include <cstddef>
#include <string_view>

struct TimedTestName {
    std::string_view name;    // in the run record and on the results program's command line: "lineto"
    std::string_view label;   // the console report's line: "Draw Line"
    std::string_view column;  // the log's column title, without its padding: "DrawLine"
};

inline constexpr TimedTestName timed_test_names[] = {
    {"putimage", "Putimage", "Putimage"},       {"ellipse", "Ellipse", "Ellipse"},
    {"rectfill", "Rectangle Fill", "Rectfill"}, {"setpixel", "Set Pixel", "SetPixel"},
    {"lineto", "Draw Line", "DrawLine"},        {"getput", "Get/Put Image", "Get/Put"},
};

inline constexpr std::size_t timed_test_name_count = sizeof timed_test_names / sizeof timed_test_names[0];
