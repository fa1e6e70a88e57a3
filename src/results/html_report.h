// One self-contained HTML page of a fleet or of plain runs: the table, a bar chart per mode (inline SVG drawn with
// cairo), the machines' details and the marks; no script, font or picture fetched from anywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fleet.h"

namespace results {

// The page, or nothing with what went wrong in problem (a chart cairo could not draw).
std::optional<std::string> html_report(const Fleet& fleet, std::string& problem);

// Text for HTML: & < > " ' as entities, control bytes as \xHH, bytes that are not UTF-8 as U+FFFD.
std::string html_text(std::string_view text);

}  // namespace results
