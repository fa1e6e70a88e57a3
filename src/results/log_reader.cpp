// The results log reader: lines split by hand, numbers read by hand or with from_chars, runs by their title lines.
#include "log_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "line_scan.h"

namespace results {

namespace {

// Turns the text of a log into runs of mode lines. scan_log_bytes cuts the bytes at line feeds and
// hands each piece to LogScanner::line, which tries it as a mode line, then as a title, then as
// header text, and notes what it cannot use. A title opens a run, and later lines go to the newest
// run, so lines must arrive in file order. Between lines the scanner carries its place in the run,
// the last mode and the pass counts.
constexpr std::string_view title_mark = "DID Ovevo Rava";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The next blank-separated field of text, which loses it; empty at the end.
std::string_view next_field(std::string_view& text) {
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    const std::string_view field = text.substr(at, end - at);
    // The blank after the field stays in text; the next call skips it.
    text.remove_prefix(end);
    return field;
}

bool read_int(std::string_view field, int& value) {
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // The whole field must be used: "12a" stops at the "a" and fails, and so does an empty field.
    // A minus sign is accepted, so callers check the range themselves.
    return ec == std::errc() && ptr == end;
}

int index_of(std::string_view name, const char* const (&names)[12], std::size_t count) {
    // count must not pass the names really given: the rest of the twelve are null pointers, which
    // cannot be compared with a string_view.
    for (std::size_t i = 0; i < count; ++i) {
        if (name == names[i]) return static_cast<int>(i);
    }
    return -1;
}

// "hh:mm:ss" into seconds of the day.
std::optional<int> read_time(std::string_view field) {
    if (field.size() != 8 || field[2] != ':' || field[5] != ':') return std::nullopt;
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const char a = field[static_cast<std::size_t>(i * 3)];
        const char b = field[static_cast<std::size_t>(i * 3 + 1)];
        if (!is_digit(a) || !is_digit(b)) return std::nullopt;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    // Second 60 is let through for a leap second.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
    // The result keeps the decimal digits of the clock, so 02:12:16 gives 21216, ready to stand as
    // the last six digits of a date key.
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

// What the text after the mark makes of a title line: its version and date.
struct Title {
    std::string_view version;
    std::string_view date;
    std::int64_t date_key = 0;
};

// The mark may stand anywhere in the line; the version runs from it to the first comma and the
// date takes the rest. If a part is missing or the date does not parse, the line is no title and
// the caller tries it as something else.
std::optional<Title> parse_title(std::string_view line) {
    const std::size_t mark = line.find(title_mark);
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(mark + title_mark.size());
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view version = trim(rest.substr(0, comma));
    if (version.empty()) return std::nullopt;
    const std::string_view date = trim(rest.substr(comma + 1));
    const std::optional<std::int64_t> key = parse_date_stamp(date);
    if (!key) return std::nullopt;
    return Title{version, date, *key};
}

bool is_header_text(std::string_view trimmed) {
    return trimmed.substr(0, 4) == "Via " || trimmed.find("Millions of Pixels Per Second") != std::string_view::npos;
}

}  // namespace

std::optional<std::int64_t> parse_date_stamp(std::string_view text) {
    static const char* const days[12] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string_view rest = text;
    const std::string_view day_name = next_field(rest);
    const std::string_view month_name = next_field(rest);
    const std::string_view day_field = next_field(rest);
    const std::string_view time_field = next_field(rest);
    const std::string_view year_field = next_field(rest);
    // Blanks after the year are allowed, a sixth field is not.
    if (!trim(rest).empty() || index_of(day_name, days, 7) < 0) return std::nullopt;
    const int month = index_of(month_name, months, 12);
    int day = 0;
    int year = 0;
    if (month < 0 || day_field.size() > 2 || !read_int(day_field, day) || day < 1 || day > 31) return std::nullopt;
    // A year of fewer than four characters is refused, as when a title is cut off inside it.
    if (year_field.size() < 4 || !read_int(year_field, year) || year < 0) return std::nullopt;
    const std::optional<int> time = read_time(time_field);
    if (!time) return std::nullopt;
    // month counts from 0, hence the 1 added. For Dec 21 2026 the date part is 20261221, and with
    // 02:12:16 the key is 20261221021216, so keys compare in order of time. The year is widened
    // first because the product does not fit in 32 bits.
    return ((static_cast<std::int64_t>(year) * 100 + month + 1) * 100 + day) * 1000000 + *time;
}

// One scan of the line by pointer: the reader's hot loop, a million times for a long log.
bool parse_mode_line(std::string_view line, ModeKey& mode, std::vector<double>& rates) {
    const char* at = line.data();
    const char* const end = at + line.size();
    const auto skip_blanks = [&] {
        while (at < end && is_blank(*at)) ++at;
    };
    // Nine digits at most always fit an int. With a tenth, the scan stops on a digit instead of a
    // blank and the field is refused, as is a value of 0.
    const auto integer = [&](int& value) {
        skip_blanks();
        const char* const start = at;
        int n = 0;
        while (at < end && is_digit(*at) && at - start < 9) n = n * 10 + (*at++ - '0');
        value = n;
        return at > start && (at == end || is_blank(*at)) && n > 0;
    };
    // Digits, a point, digits: the exact quotient of two doubles is the correctly rounded value, as from_chars
    // gives it, while the digits fit in 53 bits; longer numbers go to from_chars.
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Adds to n rather than starting over, so the digits on both sides of the point form one
    // integer. n may wrap on a very long number, but it is used only when there are 15 digits or
    // fewer.
    const auto digits = [&](std::uint64_t& n) {
        const char* const start = at;
        while (at < end && is_digit(*at)) n = n * 10 + static_cast<std::uint64_t>(*at++ - '0');
        return at - start;
    };
    const auto rate = [&](double& value) {
        skip_blanks();
        const char* const start = at;
        std::uint64_t n = 0;
        const std::ptrdiff_t whole = digits(n);
        std::ptrdiff_t decimals = 0;
        if (whole > 0 && at < end && *at == '.') {
            ++at;
            decimals = digits(n);
        }
        if (whole == 0 || (at < end && !is_blank(*at))) return false;
        // 8809.387 gives n = 8809387 and 3 decimals, so 8809387 / 1000. Fifteen digits stay below
        // 2^53, and with at least one before the point the table index is at most 14.
        if (whole + decimals <= 15) {
            value = static_cast<double>(n) / powers_of_ten[decimals];
            return true;
        }
        const auto [ptr, ec] = std::from_chars(start, at, value, std::chars_format::fixed);
        return ec == std::errc() && ptr == at;
    };
    // mode is filled as the scan goes, so after a false return it may hold part of a line that was
    // no mode line.
    if (!integer(mode.width) || !integer(mode.height) || !integer(mode.colours)) return false;
    // Clearing keeps the capacity, so a caller that passes the same vector for each line seldom
    // allocates.
    rates.clear();
    for (;;) {
        skip_blanks();
        if (at == end) return !rates.empty();
        double r = 0;
        if (!rate(r)) return false;
        rates.push_back(r);
    }
}

std::optional<std::vector<std::string>> parse_column_titles(std::string_view line) {
    std::string_view rest = line;
    // The calls run from left to right, each taking one field, so the three words must come in
    // this order.
    if (next_field(rest) != "Wide" || next_field(rest) != "High" || next_field(rest) != "Col") return std::nullopt;
    std::vector<std::string> tests;
    for (std::string_view title = next_field(rest); !title.empty(); title = next_field(rest)) {
        tests.push_back(test_name_of_column(title));
    }
    return tests;
}

void LogScanner::line(std::string_view text, std::size_t number, std::uint64_t offset, bool torn) {
    // The bytes are cut at the line feed only, so a CRLF log leaves a '\r' here; it is not a blank
    // and would spoil the last rate.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    Run* run = runs.empty() ? nullptr : &runs.back();

    // The common case first: a mode line.
    ModeKey mode;
    if (parse_mode_line(text, mode, rates_)) {
        if (run == nullptr) {
            notes.push_back({number, "skipped: mode line before any run header"});
            return;
        }
        // A wrong count on a torn line is put down to the cut, not to a mismatch with the header.
        // A torn line with the full count goes on like the others.
        if (rates_.size() != run->tests.size()) {
            if (torn) {
                notes.push_back({number, "skipped: torn last line (no line end)"});
                return;
            }
            notes.push_back({number, "skipped: " + std::to_string(rates_.size()) + " rates where its header has " +
                                         std::to_string(run->tests.size()) + " columns"});
            return;
        }
        // A mode line ends the header even when no column titles came, so later text is not taken
        // for the edition.
        place_ = Place::lines;
        // last_mode_ is not reset at a title, so the check for empty modes keeps the previous
        // run's mode from matching here.
        const bool same_as_last = !run->modes.empty() && last_mode_ == mode;
        if (same_as_last) {
            ++run->modes.back().lines;
        } else {
            auto known =
                std::find_if(run->modes.begin(), run->modes.end(), [&](const ModeCount& m) { return m.mode == mode; });
            if (known == run->modes.end()) {
                run->modes.push_back({mode, 1});
            } else {
                ++known->lines;
            }
        }
        if (!keep_lines_) {
            line_hashes.push_back(text_hash(text));
        } else {
            // Passes of one mode follow each other; the map only counts a mode that comes back later.
            ModeLine kept;
            kept.mode = mode;
            kept.line = number;
            kept.text = text;
            kept.rates = rates_;
            if (same_as_last) {
                kept.pass = run->lines.back().pass + 1;
            } else {
                // The map is brought up to date only when the mode changes. For modes A A B A, the
                // B line stores 2 for A and gets pass 1 itself; the last A then finds that 2 and
                // becomes pass 3. A mode not seen before starts from 0.
                if (!run->lines.empty()) passes_[run->lines.back().mode] = run->lines.back().pass;
                kept.pass = passes_[mode] + 1;
            }
            run->lines.push_back(std::move(kept));
        }
        last_mode_ = mode;
        return;
    }
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return;
    // Tried before the torn check, so a last line without its end still opens a run if its title
    // is complete.
    if (const std::optional<Title> title = parse_title(text)) {
        // runs, run_begins and run_hashes grow together, so one index means the same run in all
        // three.
        run = &runs.emplace_back();
        run_begins.push_back(offset);
        run_hashes.push_back(line_hashes.size());
        run->line = number;
        run->version = title->version;
        run->date_stamp = title->date;
        run->date_key = title->date_key;
        // These stand until a column-title line names the run's own tests.
        run->tests = standard_tests();
        place_ = Place::header;
        header_has_text_ = false;
        passes_.clear();
        return;
    }
    if (torn) {
        notes.push_back({number, "skipped: torn last line (no line end)"});
        return;
    }
    if (place_ == Place::header) {
        if (std::optional<std::vector<std::string>> tests = parse_column_titles(trimmed)) {
            // A title line with no tests after "Col" leaves the standard ones in place.
            if (!tests->empty()) run->tests = std::move(*tests);
            place_ = Place::lines;
            return;
        }
        if (is_header_text(trimmed)) {
            header_has_text_ = true;
            return;
        }
        // Only the first text after the title can be the edition; once known header text or an
        // edition was seen, other text falls through to a note.
        if (!header_has_text_) {
            run->edition = trimmed;
            header_has_text_ = true;
            return;
        }
    }
    notes.push_back({number, "skipped: not a result line"});
}

void scan_log_bytes(std::string_view all, LogScanner& scanner, std::size_t first_number, std::uint64_t first_offset) {
    std::size_t at = 0;
    std::size_t number = first_number;
    while (at < all.size()) {
        const char* found = static_cast<const char*>(std::memchr(all.data() + at, '\n', all.size() - at));
        const std::size_t end = found != nullptr ? static_cast<std::size_t>(found - all.data()) : all.size();
        scanner.line(all.substr(at, end - at), number++, first_offset + at, found == nullptr);
        // Without a line feed end is the size, so this steps past it and the loop ends. Bytes that
        // end in a line feed give no extra empty line.
        at = end + 1;
    }
}

LogFile read_log(std::string bytes) {
    LogFile log;
    // Moved into the log before the scan, since the kept lines' texts are views into the bytes
    // scanned.
    log.bytes = std::move(bytes);
    LogScanner scanner(true);
    scan_log_bytes(log.bytes, scanner);
    log.runs = std::move(scanner.runs);
    log.notes = std::move(scanner.notes);
    return log;
}

}  // namespace results
