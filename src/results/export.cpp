// The export rows: their columns defined once, written as CSV fields or typed JSON values.
#include "export.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "labels.h"
#include "proof_marks.h"
#include "statistics.h"

namespace results {

namespace {

using Field = std::variant<std::monostate, std::string, double, std::int64_t>;

// The order here is the order in which for_each_row fills its array, and export_markdown picks
// fields by their number in it: 0 file, 1 run, 6 mode, 10 pass, 11 test, 12 rate, 19 host, 20
// label. A column put in or moved has to be changed in all three places, or values land under the
// wrong heading.
constexpr std::string_view columns[] = {
    "file", "run", "date", "start", "version", "edition", "mode", "width", "height", "colours", "pass", "test",
    "mpixels_per_second", "seconds", "batches", "pixels_per_batch", "source", "row", "run_id", "host", "label", "cpu",
    "logical_cores", "memory_bytes", "kernel", "governor", "virtual_machine", "compiler", "build_type", "flags",
    "vectors", "display", "run_seconds", "status",
    // Added last, so that the columns before keep their places.
    "proof"};
constexpr std::size_t column_count = std::size(columns);
// The filling loop in for_each_row stops at this index and the mark is written there, so the proof
// has to stay the last of the 35 columns, at index 34.
constexpr std::size_t proof_column = column_count - 1;

// An empty optional becomes the monostate, which CSV writes as nothing and JSON as null; a value
// takes the alternative of the variant that its type converts to.
template <typename T>
Field maybe(const std::optional<T>& value) {
    if (!value) return {};
    return *value;
}

// Calls row(fields) for every row, fields in column order: a row per pass, and with summary a median row after
// each mode's passes of a test.
template <typename Row>
void for_each_row(const std::vector<RunRef>& runs, const ExportOptions& options, Row&& row) {
    // One array serves every row. Each emit writes all columns, so nothing of the row before shows
    // through, but a callback must use or copy the fields before it returns.
    std::array<Field, column_count> f;
    const auto wanted_mode = [&](ModeKey mode) {
        return options.modes.empty() ||
               std::find(options.modes.begin(), options.modes.end(), mode) != options.modes.end();
    };
    const auto wanted_test = [&](const std::string& test) {
        return options.tests.empty() ||
               std::find(options.tests.begin(), options.tests.end(), test) != options.tests.end();
    };
    for (const RunRef& ref : runs) {
        const Run& run = ref.run();
        const RecordRun* r = run.record;
        // The fields of the run, then those of one row.
        const auto emit = [&](const ModeLine& line, std::size_t test, const std::optional<double>& median_rate) {
            // A median has no single test record behind it, so t stays null and the seconds,
            // batches and pixels per batch of its row are left unknown.
            const RecordTest* t = median_rate ? nullptr : record_test(line, test);
            std::size_t i = 0;
            f[i++] = ref.file->path;
            // Runs are counted from 0 inside and from 1 in the export: index 2 is written as run
            // 3.
            f[i++] = static_cast<std::int64_t>(ref.index + 1);
            f[i++] = run.date_stamp;
            f[i++] = r != nullptr ? maybe(r->start) : Field();
            f[i++] = run.version;
            f[i++] = run.edition;
            f[i++] = mode_name(line.mode);
            f[i++] = std::int64_t{line.mode.width};
            f[i++] = std::int64_t{line.mode.height};
            f[i++] = std::int64_t{line.mode.colours};
            // Unknown on a median row; export_markdown takes the missing number as its sign to
            // print "median".
            f[i++] = median_rate ? Field() : Field(std::int64_t{line.pass});
            f[i++] = run.tests[test];
            f[i++] = median_rate ? *median_rate : rate_of(line, test);
            f[i++] = t != nullptr ? maybe(t->seconds) : Field();
            f[i++] = t != nullptr ? maybe(t->batches) : Field();
            f[i++] = t != nullptr ? maybe(t->pixels_per_batch) : Field();
            // A pass row counts as recorded when this very test has a record, a median row when
            // the mode's last line has a record of the mode.
            const bool recorded = median_rate ? line.record_mode != nullptr : t != nullptr;
            f[i++] = std::string(recorded ? "record" : "log");
            f[i++] = std::string(median_rate ? "median" : "pass");
            // Without a record i stands at 18 here, and the loop below empties columns 18 to 33,
            // leaving 34 for the mark.
            if (r != nullptr) {
                f[i++] = r->id;
                f[i++] = maybe(r->host);
                f[i++] = maybe(r->label);
                f[i++] = maybe(r->machine.cpu);
                f[i++] = maybe(r->machine.logical_cores);
                f[i++] = maybe(r->machine.memory_bytes);
                f[i++] = maybe(r->machine.kernel);
                f[i++] = maybe(r->machine.governor);
                f[i++] = maybe(r->machine.virtual_machine);
                f[i++] = maybe(r->build.compiler);
                f[i++] = maybe(r->build.build_type);
                f[i++] = maybe(r->build.flags);
                f[i++] = maybe(r->build.vectors);
                f[i++] = maybe(r->display);
                f[i++] = maybe(r->run_seconds);
                f[i++] = r->end ? Field(r->end->status) : Field();
            }
            while (i < proof_column) f[i++] = Field();
            // A pass's own mark; a median's is over the mode's passes, as compare shows a cell's.
            const ProofMark mark = median_rate    ? cell_mark(run, line.mode, run.tests[test])
                                   : t != nullptr ? t->proof
                                                  : ProofMark::not_checked;
            f[i++] = std::string(proof_mark_text(mark));
            row(f);
        };
        // The passes of a mode need not stand together. With the lines A1, B1, A2, B2 the medians
        // of A follow the rows of A2, and those of B the rows of B2.
        for (std::size_t l = 0; l < run.lines.size(); ++l) {
            const ModeLine& line = run.lines[l];
            if (!wanted_mode(line.mode)) continue;
            for (std::size_t test = 0; test < run.tests.size(); ++test) {
                if (wanted_test(run.tests[test])) emit(line, test, std::nullopt);
            }
            // After a mode's last pass, its medians; the lines after are looked at only for them.
            const bool medians_here =
                options.summary && std::none_of(run.lines.begin() + static_cast<std::ptrdiff_t>(l) + 1, run.lines.end(),
                                                [&](const ModeLine& later) { return later.mode == line.mode; });
            if (medians_here) {
                for (std::size_t test = 0; test < run.tests.size(); ++test) {
                    // The rates come from the whole run by mode and test name; the line itself
                    // lends only its mode and whether that was recorded.
                    if (wanted_test(run.tests[test]))
                        emit(line, test, median(pass_rates(run, line.mode, run.tests[test])));
                }
            }
        }
    }
}

// Text without a comma, quote or line end goes out as it is. The text 5" disk, old becomes "5""
// disk, old": the inner quote doubled, the whole in quotes.
std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string export_csv(const std::vector<RunRef>& runs, const ExportOptions& options) {
    std::string out;
    for (std::size_t c = 0; c < column_count; ++c) out += (c == 0 ? "" : ",") + std::string(columns[c]);
    out += "\r\n";
    for_each_row(runs, options, [&](const std::array<Field, column_count>& fields) {
        for (std::size_t c = 0; c < column_count; ++c) {
            if (c > 0) out += ',';
            const Field& field = fields[c];
            // At most one of the three matches. An unknown field matches none, so its place
            // between the commas stays empty, just like an empty string.
            if (const auto* text = std::get_if<std::string>(&field)) out += csv_field(*text);
            if (const auto* number = std::get_if<double>(&field)) out += format_exact(*number);
            if (const auto* integer = std::get_if<std::int64_t>(&field)) out += std::to_string(*integer);
        }
        out += "\r\n";
    });
    return out;
}

// Brackets and commas are written by hand and only the single row goes through the library, which
// gives one object a line without holding all rows as JSON values at once. Without rows the result
// is "[]" and a line end.
std::string export_json(const std::vector<RunRef>& runs, const ExportOptions& options) {
    std::string out = "[";
    bool first = true;
    for_each_row(runs, options, [&](const std::array<Field, column_count>& fields) {
        // The ordered kind keeps the keys in column order; the plain json type would sort them by
        // name.
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < column_count; ++c) {
            const std::string key(columns[c]);
            const Field& field = fields[c];
            if (const auto* text = std::get_if<std::string>(&field)) {
                row[key] = *text;
            } else if (const auto* number = std::get_if<double>(&field)) {
                // A rate that is not finite has no JSON number; the library writes it as null when
                // the row is dumped.
                row[key] = *number;
            } else if (const auto* integer = std::get_if<std::int64_t>(&field)) {
                row[key] = *integer;
            } else {
                row[key] = nullptr;
            }
        }
        // Log text need not be UTF-8; such bytes become U+FFFD rather than failing the export.
        out += (first ? "\n" : ",\n") + row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        first = false;
    });
    out += first ? "]\n" : "\n]\n";
    return out;
}

}  // namespace results

namespace results {

std::string export_markdown(const std::vector<RunRef>& runs, const ExportOptions& options) {
    // A table to read: run, its names, mode, pass, test, rate and the proof's mark; the run's facts are in list and
    // the other formats.
    const auto proof_symbol = [](const std::string& text) {
        // The row carries the mark as text, so it is matched back to its enum value here; text
        // that is neither of these two is shown as not checked.
        for (const ProofMark mark : {ProofMark::verified, ProofMark::unverified}) {
            if (text == proof_mark_text(mark)) return std::string(proof_mark_symbol(mark));
        }
        return std::string(proof_mark_symbol(ProofMark::not_checked));
    };
    std::string out = "| run | name | mode | pass | test | M pixels/s | proof |\n|:--|:--|:--|--:|:--|--:|:-:|\n";
    // A bare | would end the table's cell, and the other characters could start markup, so each
    // gets a backslash: a|b_c becomes a\|b\_c. Bytes are made valid UTF-8 before the loop looks at
    // them.
    const auto cell = [](std::string_view text) {
        std::string escaped;
        for (const char c : valid_utf8(text)) {
            if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '[' || c == ']' || c == '<') {
                escaped += '\\';
            }
            escaped += c;
        }
        return escaped;
    };
    for_each_row(runs, options, [&](const std::array<Field, column_count>& f) {
        const auto text = [&](std::size_t c) {
            if (const auto* t = std::get_if<std::string>(&f[c])) return *t;
            if (const auto* n = std::get_if<std::int64_t>(&f[c])) return std::to_string(*n);
            if (const auto* d = std::get_if<double>(&f[c])) return format_exact(*d);
            return std::string();
        };
        const std::string label = text(20);
        const std::string host = text(19);
        // Label "old" and host "alpha" give "old on alpha"; one alone stands by itself, and a run
        // without a record has neither, so its name is empty.
        std::string name = label.empty() ? host : host.empty() ? label : label + " on " + host;
        const std::string pass = text(10).empty() ? "median" : text(10);
        // The path, names and test label can hold free text and are escaped; the file and run are
        // joined as path:3.
        out += "| " + cell(text(0) + ":" + text(1)) + " | " + cell(name) + " | " + text(6) + " | " + pass + " | " +
               cell(test_label(text(11))) + " | " + text(12) + " | " + proof_symbol(text(proof_column)) + " |\n";
    });
    return out;
}

}  // namespace results
