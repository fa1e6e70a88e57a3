// The timed tests' names in running order, as both programs know them: the
// name in the run record, the label of the console report and the log's
// column title. Nothing but the language: the results program reads logs and
// records by these names without linking the benchmark.
#pragma once

struct TestName {
    const char* name;          // "lineto": the run record's name of the test
    const char* report_label;  // "Draw Line": the console report's line, padded to 15 characters
    const char* log_column;    // "DrawLine": the log's column title, right-aligned in 9 characters
};

inline constexpr TestName test_names[] = {
    {"putimage", "Putimage", "Putimage"},       {"ellipse", "Ellipse", "Ellipse"},
    {"rectfill", "Rectangle Fill", "Rectfill"}, {"setpixel", "Set Pixel", "SetPixel"},
    {"lineto", "Draw Line", "DrawLine"},        {"getput", "Get/Put Image", "Get/Put"},
};

inline constexpr int test_count = static_cast<int>(sizeof test_names / sizeof test_names[0]);
