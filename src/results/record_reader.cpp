// The run record reader: each line one JSON object, read without exceptions; fields checked for their type.
#include "record_reader.h"

#include <climits>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace results {

namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text_of(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> number_of(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::int64_t> integer_of(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<int> small_integer_of(const json& object, const char* key) {
    const std::optional<std::int64_t> n = integer_of(object, key);
    if (!n || *n < 1 || *n > INT_MAX) return std::nullopt;
    return static_cast<int>(*n);
}

const json& object_of(const json& object, const char* key) {
    static const json none;
    const json* value = member(object, key);
    return value != nullptr && value->is_object() ? *value : none;
}

void read_run(const json& object, RecordRun& run) {
    run.start = text_of(object, "start");
    run.version = text_of(object, "version");
    if (const json* argv = member(object, "argv"); argv != nullptr && argv->is_array()) {
        for (const json& word : *argv) {
            if (word.is_string()) run.argv.push_back(word.get<std::string>());
        }
    }
    const json& settings = object_of(object, "settings");
    run.run_seconds = number_of(settings, "run_seconds");
    run.passes = integer_of(settings, "passes");

    const json& machine = object_of(object, "machine");
    run.machine.cpu = text_of(machine, "cpu");
    run.machine.logical_cores = integer_of(machine, "logical_cores");
    run.machine.memory_bytes = integer_of(machine, "memory_bytes");
    run.machine.kernel = text_of(machine, "kernel");
    run.machine.governor = text_of(machine, "governor");
    run.machine.virtual_machine = text_of(machine, "virtual_machine");
    if (const json* vm = member(machine, "virtual_machine"); vm != nullptr && vm->is_boolean() && !vm->get<bool>()) {
        run.machine.virtual_machine = "none";
    }

    const json& build = object_of(object, "build");
    run.build.compiler = text_of(build, "compiler");
    run.build.build_type = text_of(build, "build_type");
    run.build.flags = text_of(build, "flags");
    run.build.vectors = text_of(build, "vectors");

    run.display = text_of(object_of(object, "display"), "backend");
}

// A test's slices and interference; whatever is missing or of the wrong type is left out.
void read_evidence(const json& test, RecordTest& into) {
    if (const json* slices = member(test, "slices"); slices != nullptr && slices->is_array()) {
        for (const json& slice : *slices) {
            const std::optional<std::int64_t> ns = integer_of(slice, "ns");
            const std::optional<std::int64_t> batches = integer_of(slice, "batches");
            if (ns && batches && *ns > 0 && *batches >= 0) {
                into.slices.push_back({static_cast<double>(*ns) * 1e-9, *batches});
            }
        }
    }
    const json& interference = object_of(test, "interference");
    if (const json* interfered = member(interference, "interfered");
        interfered != nullptr && interfered->is_boolean()) {
        into.interfered = interfered->get<bool>();
    }
    into.lost = number_of(interference, "lost");
}

// The mode object's fields, or the name of the first one missing or of the wrong type.
const char* read_mode(const json& object, RecordMode& mode) {
    const std::optional<int> width = small_integer_of(object, "width");
    const std::optional<int> height = small_integer_of(object, "height");
    const std::optional<int> colours = small_integer_of(object, "colours");
    const std::optional<int> pass = small_integer_of(object, "pass");
    std::optional<std::string> log_line = text_of(object, "log_line");
    if (!width) return "width";
    if (!height) return "height";
    if (!colours) return "colours";
    if (!pass) return "pass";
    if (!log_line) return "log_line";
    mode.mode = {*width, *height, *colours};
    mode.pass = *pass;
    mode.log_line = std::move(*log_line);

    const json* tests = member(object, "tests");
    if (tests == nullptr || !tests->is_array()) return "tests";
    bool seen[test_count] = {};
    for (const json& test : *tests) {
        const std::optional<std::string> name = text_of(test, "name");
        const std::optional<double> rate = number_of(test, "mpixels_per_second");
        if (!name || !rate) return "tests";
        std::size_t index = 0;
        while (index < test_count && test_names[index].name != *name) ++index;
        if (index == test_count || seen[index]) return "tests";
        seen[index] = true;
        RecordTest& into = mode.tests[index];
        into.mpixels_per_second = *rate;
        into.seconds = number_of(test, "seconds");
        into.batches = integer_of(test, "batches");
        into.pixels_per_batch = number_of(test, "pixels_per_batch");
        read_evidence(test, into);
    }
    for (const bool found : seen) {
        if (!found) return "tests";
    }
    return nullptr;
}

}  // namespace

RecordFile read_record(std::string_view bytes) {
    RecordFile record;
    std::map<std::string, std::size_t, std::less<>> run_index;  // run id -> index in record.runs

    std::size_t at = 0;
    std::size_t number = 0;
    while (at < bytes.size()) {
        ++number;
        const char* found = static_cast<const char*>(std::memchr(bytes.data() + at, '\n', bytes.size() - at));
        const std::size_t end = found != nullptr ? static_cast<std::size_t>(found - bytes.data()) : bytes.size();
        std::string_view text = bytes.substr(at, end - at);
        at = end + 1;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.find_first_not_of(" \t") == std::string_view::npos) continue;

        const json object = json::parse(text.begin(), text.end(), nullptr, false);
        if (object.is_discarded()) {
            record.notes.push_back(
                {number, found == nullptr ? "skipped: torn last line (no line end)" : "skipped: not a JSON line"});
            continue;
        }
        const std::optional<std::string> type = text_of(object, "type");
        const std::optional<std::string> id = text_of(object, "run");
        if (!object.is_object()) {
            record.notes.push_back({number, "skipped: not a JSON object"});
            continue;
        }
        if (!type || !id) {
            record.notes.push_back({number, "skipped: an object without its type or run"});
            continue;
        }
        const auto known = run_index.find(*id);
        if (*type == "run") {
            std::optional<std::string> date_stamp = text_of(object, "date_stamp");
            if (known != run_index.end()) {
                record.notes.push_back({number, "skipped: a second run object for run " + *id});
            } else if (!date_stamp) {
                record.notes.push_back({number, "skipped: run object without its date_stamp"});
            } else {
                run_index.emplace(*id, record.runs.size());
                RecordRun& run = record.runs.emplace_back();
                run.line = number;
                run.id = *id;
                run.date_stamp = std::move(*date_stamp);
                read_run(object, run);
            }
        } else if (*type == "mode" || *type == "end") {
            if (known == run_index.end()) {
                record.notes.push_back(
                    {number, "skipped: " + *type + " object of run " + *id + ", which has no run object before it"});
                continue;
            }
            RecordRun& run = record.runs[known->second];
            if (*type == "end") {
                std::optional<std::string> status = text_of(object, "status");
                if (!status) {
                    record.notes.push_back({number, "skipped: end object without its status"});
                    continue;
                }
                run.end = RunEnd{std::move(*status), text_of(object, "reason"), integer_of(object, "exit_code")};
                continue;
            }
            RecordMode mode;
            mode.line = number;
            if (const char* missing = read_mode(object, mode)) {
                record.notes.push_back({number, std::string("skipped: mode object with no usable ") + missing});
                continue;
            }
            run.modes.push_back(std::move(mode));
        } else {
            record.notes.push_back({number, "skipped: unknown object type \"" + *type + "\""});
        }
    }
    return record;
}

}  // namespace results
