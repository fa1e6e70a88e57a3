// Parsing mode and test names, and the few phrases that describe runs, machines and builds.
#include "labels.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "timed/timing_names.h"

namespace results {

namespace {

// Only the text of messages comes from this table; parse_mode_name does not consult it, so a mode
// such as 1920x1080x256 parses although it is not listed here.
constexpr ModeKey standard_modes[] = {{640, 480, 16},  {640, 480, 256}, {800, 600, 16},
                                      {800, 600, 256}, {1024, 768, 16}, {1024, 768, 256}};

// Folds ASCII letters only and compares other bytes as they are, whatever the locale. The size
// test must come first, because this form of std::equal reads as many characters from b as a
// holds.
bool same_text_any_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The whole text must be one number above zero: from_chars takes no leading blank or plus sign,
// the ptr test refuses anything after the digits, and a value too large for int comes back in ec.
std::optional<int> read_positive(std::string_view text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string mode_name(ModeKey mode) {
    return std::to_string(mode.width) + 'x' + std::to_string(mode.height) + 'x' + std::to_string(mode.colours);
}

std::optional<ModeKey> parse_mode_name(std::string_view text) {
    const std::size_t first = text.find_first_of("xX");
    if (first == std::string_view::npos) return std::nullopt;
    // For "640x480x16" first is 3 and second is 7, so the middle piece is the three characters
    // from 4. A third x would land in the colours piece, where read_positive refuses it.
    const std::size_t second = text.find_first_of("xX", first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto width = read_positive(text.substr(0, first));
    const auto height = read_positive(text.substr(first + 1, second - first - 1));
    const auto colours = read_positive(text.substr(second + 1));
    if (!width || !height || !colours) return std::nullopt;
    return ModeKey{*width, *height, *colours};
}

std::string standard_mode_names() {
    std::string names;
    for (const ModeKey mode : standard_modes) names += (names.empty() ? "" : ", ") + mode_name(mode);
    return names;
}

// A column that the table lacks still gets a name, its own text in lower case, so that titles
// differing only in case name the same test.
std::string test_name_of_column(std::string_view column) {
    for (const ::TestName& test : ::test_names) {
        if (same_text_any_case(column, test.log_column) || same_text_any_case(column, test.name)) {
            return std::string(test.name);
        }
    }
    std::string name(column);
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

// Matches the exact name, unlike test_name_of_column. An unknown name comes back as it stands, so
// the capitals its column had in the log are not restored.
std::string test_column(std::string_view name) {
    for (const ::TestName& test : ::test_names) {
        if (test.name == name) return std::string(test.log_column);
    }
    return std::string(name);
}

std::string test_label(std::string_view name) {
    for (const ::TestName& test : ::test_names) {
        if (test.name == name) return std::string(test.report_label);
    }
    return std::string(name);
}

// Names outside the table all share the rank just past its end, so they sort behind the
// benchmark's tests and tie among themselves.
std::size_t test_rank(std::string_view name) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(::test_count); ++i) {
        if (::test_names[i].name == name) return i;
    }
    return static_cast<std::size_t>(::test_count);
}

std::vector<std::string> standard_tests() {
    std::vector<std::string> names;
    for (const ::TestName& test : ::test_names) names.emplace_back(test.name);
    return names;
}

// The benchmark's tests are tried first and win over a given test of the same spelling. A given
// test is returned in its own spelling rather than the user's, since test_index compares exactly.
std::optional<std::string> find_test(std::string_view text, const std::vector<std::string>& tests_given) {
    for (const ::TestName& test : ::test_names) {
        if (same_text_any_case(text, test.name) || same_text_any_case(text, test.log_column) ||
            same_text_any_case(text, test.report_label)) {
            return std::string(test.name);
        }
    }
    for (const std::string& name : tests_given) {
        if (same_text_any_case(text, name)) return name;
    }
    return std::nullopt;
}

std::string known_test_names() {
    std::string names;
    for (const ::TestName& test : ::test_names) names += (names.empty() ? "" : ", ") + std::string(test.name);
    std::string columns;
    for (const ::TestName& test : ::test_names) {
        columns += (columns.empty() ? "" : ", ") + std::string(test.log_column);
    }
    return names + " (or the log's column titles " + columns + ", or the report's labels)";
}

std::vector<std::string> tests_of(const std::vector<RunRef>& runs) {
    std::vector<std::string> tests;
    for (const RunRef& run : runs) {
        for (const std::string& name : run.outline().tests) {
            if (std::find(tests.begin(), tests.end(), name) == tests.end()) tests.push_back(name);
        }
    }
    // The sort has to be stable: tests outside the table tie in test_rank, and only stability
    // keeps them in the order they were found.
    std::stable_sort(tests.begin(), tests.end(),
                     [](const std::string& a, const std::string& b) { return test_rank(a) < test_rank(b); });
    return tests;
}

std::optional<std::size_t> test_index(const RunHeader& run, std::string_view name) {
    const auto found = std::find(run.tests.begin(), run.tests.end(), name);
    if (found == run.tests.end()) return std::nullopt;
    return static_cast<std::size_t>(found - run.tests.begin());
}

std::string shown_text(std::string_view text, std::size_t width) {
    std::string out;
    // One byte replaces one byte, so the length tested below is also that of the input.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    if (out.size() <= width) return out;
    // Leaves room for the three dots: at width 40 a longer text keeps at most 37 bytes. If a
    // three-byte character starts at byte 36, byte 37 is a continuation byte and the cut steps
    // back to 36, dropping that character whole.
    std::size_t cut = width > 3 ? width - 3 : 0;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
    return out.substr(0, cut) + "...";
}

std::string run_name(const RunHeader& run) {
    if (run.record == nullptr) return {};
    const std::optional<std::string>& label = run.record->label;
    const std::optional<std::string>& host = run.record->host;
    // An empty label counts as none, and so does an empty host below; " on " is written only when
    // a label stands before it.
    std::string name = label && !label->empty() ? "\"" + shown_text(*label) + "\"" : std::string();
    if (host && !host->empty()) name += (name.empty() ? "" : " on ") + shown_text(*host);
    return name;
}

std::string describe_machine(const RecordRun* record) {
    if (record == nullptr) return {};
    const Machine& m = record->machine;
    std::vector<std::string> parts;
    if (m.cpu) parts.push_back(*m.cpu);
    if (m.logical_cores) parts.push_back(std::to_string(*m.logical_cores) + " logical cores");
    if (m.memory_bytes) {
        char text[32];
        // Binary units, rounded to the nearest whole: 25769803776 bytes print as "24 GiB".
        std::snprintf(text, sizeof text, "%.0f GiB", static_cast<double>(*m.memory_bytes) / (1024.0 * 1024 * 1024));
        parts.emplace_back(text);
    }
    if (m.kernel) parts.push_back(*m.kernel);
    if (m.governor) parts.push_back("governor " + *m.governor);
    if (m.virtual_machine && *m.virtual_machine != "none") parts.push_back("virtual machine " + *m.virtual_machine);
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    // Tells two cases apart: an empty result means there was no record, "not told" a record that
    // holds none of these fields.
    return text.empty() ? "not told" : text;
}

std::string describe_build(const RecordRun* record) {
    if (record == nullptr) return {};
    const Build& b = record->build;
    std::vector<std::string> parts;
    std::string compiler;
    // These three are joined by blanks into one part, so that they read as a single phrase between
    // the commas; whichever is missing is passed over.
    for (const auto& word : {b.compiler, b.build_type, b.flags}) {
        if (word) compiler += (compiler.empty() ? "" : " ") + *word;
    }
    if (!compiler.empty()) parts.push_back(compiler);
    if (b.vectors) parts.push_back(*b.vectors + " rows");
    if (record->display) parts.push_back(*record->display + " display");
    if (record->run_seconds) parts.push_back(format_exact(*record->run_seconds) + " s per test");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text.empty() ? "not told" : text;
}

std::vector<ModeKey> modes_of(const RunOutline& run) {
    std::vector<ModeKey> modes;
    for (const ModeCount& mode : run.modes) modes.push_back(mode.mode);
    return modes;
}

std::string describe_passes(const RunOutline& run) {
    int fewest = 0;
    int most = 0;
    for (const ModeCount& mode : run.modes) {
        // Zero stands for no mode seen yet; without that test std::min would hold fewest at 0.
        // Line counts 3, 1 and 2 give "1-3", and a run without modes leaves both at 0 and gives
        // "0".
        fewest = fewest == 0 ? mode.lines : std::min(fewest, mode.lines);
        most = std::max(most, mode.lines);
    }
    return fewest == most ? std::to_string(most) : std::to_string(fewest) + '-' + std::to_string(most);
}

// Works on the run's lines, so a caller holding a RunRef has the run read first, while modes_of
// and describe_passes need only the outline. Rates come in line order, one for each line of the
// mode.
std::vector<double> pass_rates(const Run& run, ModeKey mode, std::string_view test) {
    std::vector<double> rates;
    const std::optional<std::size_t> index = test_index(run, test);
    if (!index) return rates;
    for (const ModeLine& line : run.lines) {
        if (line.mode == mode) rates.push_back(rate_of(line, *index));
    }
    return rates;
}

std::vector<ModeKey> modes_of(const std::vector<RunRef>& runs) {
    std::vector<ModeKey> modes;
    for (const RunRef& run : runs) {
        for (const ModeKey mode : modes_of(run.outline())) modes.push_back(mode);
    }
    // std::unique drops only neighbours that are equal, so the sort must come before it; it also
    // sets the order of the result.
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}

// Width counts bytes, and longer text comes back uncut; the same holds for align_right.
std::string align_left(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string align_right(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Works in two steps: cut the text into parts, then fill lines with them. With first "Tests: ",
// next seven blanks and width 20, "lineto, ellipse, arc" gives "Tests: lineto," (14 columns;
// "ellipse," would make 23) and then "       ellipse, arc" (19).
void print_wrapped(const std::string& first, const std::string& next, const std::string& text, std::ostream& out,
                   std::size_t width) {
    // The parts after each comma, and a part too long for a line of its own parted at its blanks.
    std::vector<std::string> parts;
    // The bound includes text.size() so that an empty text still yields one empty part and first
    // is printed. After the last part comma equals the size, and at steps past the end.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t comma = text.find(", ", at);
        if (comma == std::string::npos) comma = text.size();
        const std::string part = text.substr(at, comma - at) + (comma < text.size() ? "," : "");
        // Measured against next, the prefix of a fresh line; a part that fits there need not be
        // split, whatever room the current line has left.
        if (next.size() + part.size() <= width) {
            parts.push_back(part);
        } else {
            for (std::size_t word = 0; word < part.size();) {
                // find gives npos when no blank is left, and std::min turns that into the end of
                // the part.
                const std::size_t blank = std::min(part.find(' ', word), part.size());
                parts.push_back(part.substr(word, blank - word));
                word = blank + 1;
            }
        }
        at = comma + 2;
    }
    std::string line = first;
    bool empty = true;
    for (const std::string& part : parts) {
        // The 1 is the blank put between parts. A line without a part yet takes the next one
        // whatever its length, so a single word wider than the line overflows rather than leaving
        // a line of bare prefix.
        if (!empty && line.size() + 1 + part.size() > width) {
            out << line << '\n';
            line = next;
            empty = true;
        }
        line += (empty ? "" : " ") + part;
        empty = false;
    }
    out << line << '\n';
}

std::string run_letter(std::size_t i) {
    // Index 25 is Z and 26 is R27: the number counts from 1, and the digits keep it distinct from
    // the plain letter R.
    return i < 26 ? std::string(1, static_cast<char>('A' + i)) : "R" + std::to_string(i + 1);
}

std::string format_rate(double rate) {
    char text[64];
    // Rates closer than the third decimal can print alike; format_exact keeps them apart.
    std::snprintf(text, sizeof text, "%.3f", rate);
    return text;
}

std::string format_exact(double value) {
    char text[64];
    // Without a precision to_chars writes the shortest form that reads back, 1.0 as "1" and 0.1 as
    // "0.1", and it ignores the locale.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the sequence's length; 0 marks a byte that cannot
        // start one, such as a stray continuation byte.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            good = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        }
        if (good && length > 1) {
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
            std::uint32_t point = c & (0x7fu >> length);
            // Each continuation byte adds six bits. For e2 82 ac the first byte leaves 2, then
            // come 0x82 and 0x20ac, the euro sign.
            for (std::size_t k = 1; k < length; ++k) {
                point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3fu);
            }
            // Indexed by length, the smallest code point that needs that many bytes: c0 af decodes
            // to 0x2f, below 0x80, and is refused.
            constexpr std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
            good = point >= least[length] && point <= 0x10ffff && (point < 0xd800 || point > 0xdfff);
        }
        if (!good) {
            out += "\xef\xbf\xbd";
            // Only one byte is passed over, so good text right after a broken start survives: e2
            // followed by "A" gives U+FFFD and then "A".
            ++i;
        } else if (length == 1 && (c < 0x20 || c == 0x7f)) {
            // Tabs and line ends fall under this too, so the result stays on one line.
            out += '?';
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace results
