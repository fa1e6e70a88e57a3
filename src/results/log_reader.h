// Reads a results log line by line: run headers with their column titles, mode lines, and notes on what was skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "results.h"

namespace results {

// The reader's state over the lines of a log, fed one line at a time: whole (every mode line kept, its text a view
// into bytes the caller keeps) or as an outline (runs, their modes counted, where each run starts in the file).
class LogScanner {
public:
    explicit LogScanner(bool keep_lines) : keep_lines_(keep_lines) {}

    // One line: text without its line end, its number from 1, its offset in the file; torn when it has no line end.
    void line(std::string_view text, std::size_t number, std::uint64_t offset, bool torn);

    std::vector<Run> runs;                  // lines only when kept
    std::vector<std::uint64_t> run_begins;  // the offset of each run's title line
    std::vector<Note> notes;
    // As an outline: a hash of each mode line's text (text_hash), in file order, and where each run's start in it,
    // so that a record's mode objects can be told which later runs hold a line of their text.
    std::vector<std::uint64_t> line_hashes;
    std::vector<std::size_t> run_hashes;  // per run: the index in line_hashes of its first line

private:
    bool keep_lines_;
    // Where the reader stands: before any header, inside a header (up to its column titles), or in a run's lines.
    enum class Place { before_runs, header, lines } place_ = Place::before_runs;
    bool header_has_text_ = false;   // a line after the title, so the attribution line is taken
    std::map<ModeKey, int> passes_;  // lines of each mode so far in this run
    ModeKey last_mode_{};
    std::vector<double> rates_;  // scratch
};

// Feeds the lines of bytes to scanner, the first numbered first_number and at first_offset in its file.
void scan_log_bytes(std::string_view bytes, LogScanner& scanner, std::size_t first_number = 1,
                    std::uint64_t first_offset = 0);

// Reads the log held in bytes (which the result keeps). Never fails: lines it cannot use become notes.
LogFile read_log(std::string bytes);

// One mode line, "  640  480  16 8809.387 ...", split on blanks: three integers, then one or more rates. False when
// the line is anything else.
bool parse_mode_line(std::string_view line, ModeKey& mode, std::vector<double>& rates);

// The tests of a column-title line, " Wide High Col Putimage  Ellipse ...", by name; nothing when it is not one.
std::optional<std::vector<std::string>> parse_column_titles(std::string_view line);

// A C ctime date, "Mon Dec 21 02:12:16 2026", as yyyymmddhhmmss; nothing when it is not one.
std::optional<std::int64_t> parse_date_stamp(std::string_view text);

}  // namespace results
