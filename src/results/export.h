// Tidy rows, one per run, mode, pass and test, as CSV (RFC 4180) or JSON.
#pragma once

#include <string>
#include <vector>

#include "inputs.h"

namespace results {

// A header row, then CR LF rows; a field with a comma, quote or line end quoted, quotes doubled; unknown is empty.
std::string export_csv(const std::vector<RunRef>& runs);

// An array of objects with the CSV's columns as keys, one object a line; unknown is null.
std::string export_json(const std::vector<RunRef>& runs);

}  // namespace results
