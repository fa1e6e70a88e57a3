// The export rows: their columns defined once, written as CSV fields or typed JSON values.
#include "export.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "labels.h"

namespace results {

namespace {

using Field = std::variant<std::monostate, std::string, double, std::int64_t>;

constexpr std::string_view columns[] = {"file",
                                        "run",
                                        "date",
                                        "start",
                                        "version",
                                        "edition",
                                        "mode",
                                        "width",
                                        "height",
                                        "colours",
                                        "pass",
                                        "test",
                                        "mpixels_per_second",
                                        "seconds",
                                        "batches",
                                        "pixels_per_batch",
                                        "source",
                                        "run_id",
                                        "cpu",
                                        "logical_cores",
                                        "memory_bytes",
                                        "kernel",
                                        "governor",
                                        "virtual_machine",
                                        "compiler",
                                        "build_type",
                                        "flags",
                                        "vectors",
                                        "display",
                                        "run_seconds",
                                        "status"};
constexpr std::size_t column_count = std::size(columns);

template <typename T>
Field maybe(const std::optional<T>& value) {
    if (!value) return {};
    return *value;
}

// Calls row(fields) for every row, fields in column order.
template <typename Row>
void for_each_row(const std::vector<RunRef>& runs, Row&& row) {
    std::array<Field, column_count> f;
    for (const RunRef& ref : runs) {
        const Run& run = ref.run();
        const RecordRun* r = run.record;
        for (const ModeLine& line : run.lines) {
            for (std::size_t test = 0; test < test_count; ++test) {
                const RecordTest* t = line.record_mode != nullptr ? &line.record_mode->tests[test] : nullptr;
                std::size_t i = 0;
                f[i++] = ref.file->path;
                f[i++] = static_cast<std::int64_t>(ref.index + 1);
                f[i++] = run.date_stamp;
                f[i++] = r != nullptr ? maybe(r->start) : Field();
                f[i++] = run.version;
                f[i++] = run.edition;
                f[i++] = mode_name(line.mode);
                f[i++] = std::int64_t{line.mode.width};
                f[i++] = std::int64_t{line.mode.height};
                f[i++] = std::int64_t{line.mode.colours};
                f[i++] = std::int64_t{line.pass};
                f[i++] = std::string(test_names[test].name);
                f[i++] = rate_of(line, test);
                f[i++] = t != nullptr ? maybe(t->seconds) : Field();
                f[i++] = t != nullptr ? maybe(t->batches) : Field();
                f[i++] = t != nullptr ? maybe(t->pixels_per_batch) : Field();
                f[i++] = std::string(t != nullptr ? "record" : "log");
                if (r != nullptr) {
                    f[i++] = r->id;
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
                while (i < column_count) f[i++] = Field();
                row(f);
            }
        }
    }
}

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

std::string export_csv(const std::vector<RunRef>& runs) {
    std::string out;
    for (std::size_t c = 0; c < column_count; ++c) out += (c == 0 ? "" : ",") + std::string(columns[c]);
    out += "\r\n";
    for_each_row(runs, [&](const std::array<Field, column_count>& fields) {
        for (std::size_t c = 0; c < column_count; ++c) {
            if (c > 0) out += ',';
            const Field& field = fields[c];
            if (const auto* text = std::get_if<std::string>(&field)) out += csv_field(*text);
            if (const auto* number = std::get_if<double>(&field)) out += format_exact(*number);
            if (const auto* integer = std::get_if<std::int64_t>(&field)) out += std::to_string(*integer);
        }
        out += "\r\n";
    });
    return out;
}

std::string export_json(const std::vector<RunRef>& runs) {
    std::string out = "[";
    bool first = true;
    for_each_row(runs, [&](const std::array<Field, column_count>& fields) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < column_count; ++c) {
            const std::string key(columns[c]);
            const Field& field = fields[c];
            if (const auto* text = std::get_if<std::string>(&field)) {
                row[key] = *text;
            } else if (const auto* number = std::get_if<double>(&field)) {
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
