// Reads a results log in one pass over its bytes: run headers, mode lines, and notes on what was skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "results.h"

namespace results {

// Reads the log held in bytes (which the result keeps). Never fails: lines it cannot use become notes.
LogFile read_log(std::string bytes);

// One mode line, "  640  480  16 8809.387 ...", split on blanks. False when the line is anything else.
bool parse_mode_line(std::string_view line, ModeKey& mode, std::array<double, test_count>& rates);

// A C ctime date, "Mon Dec 21 02:12:16 2026", as yyyymmddhhmmss; nothing when it is not one.
std::optional<std::int64_t> parse_date_stamp(std::string_view text);

}  // namespace results
