// Tidy rows, one per run, mode, pass and test, as CSV (RFC 4180), JSON or a markdown table.
#pragma once

#include <string>
#include <vector>

#include "inputs.h"

namespace results {

// What an export keeps to (empty: all), and whether a median row follows each mode's passes of a test.
struct ExportOptions {
    std::vector<ModeKey> modes;
    std::vector<std::string> tests;  // by name
    bool summary = false;
};

// A header row, then CR LF rows; a field with a comma, quote or line end quoted, quotes doubled; unknown is empty.
// Numbers in the shortest form that reads back to the same double.
std::string export_csv(const std::vector<RunRef>& runs, const ExportOptions& options = {});

// An array of objects with the CSV's columns as keys, one object a line; unknown is null.
std::string export_json(const std::vector<RunRef>& runs, const ExportOptions& options = {});

// A GitHub-flavoured markdown table: run, its label and host, mode, pass, test and rate, a row each.
std::string export_markdown(const std::vector<RunRef>& runs, const ExportOptions& options = {});

}  // namespace results
