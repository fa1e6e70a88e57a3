// The run record reader: each line one JSON object, read without exceptions; fields checked for their type.
#include "record_reader.h"

#include <simdjson.h>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace results {

namespace {

using nlohmann::json;

// Turns the lines of a run record into runs with their modes and ends, and a line it cannot use
// into a note. RecordBuilder::line parses a line, tells its type and files it under its run
// through run_index_, so a run object has to come before its mode and end objects. Run and end
// objects are read with nlohmann's json, mode objects with simdjson in mode_line, which callers
// can also feed directly. RecordLineKinds stands apart: it finds only a line's type, run and
// log_line, without building the rest.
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

// nlohmann stores a parsed integer without a minus sign as unsigned, and is_number_integer is true
// for both kinds, so the unsigned case comes first with its range check: 9223372036854775808, one
// above INT64_MAX, gives nothing instead of a negative number. 3.0 is a float and gives nothing
// too.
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

// Gives a shared null value when the key is absent or holds something else. member finds nothing
// in a null, so read_run can look up the fields of a missing section without testing for it, and
// each comes out empty.
const json& object_of(const json& object, const char* key) {
    static const json none;
    const json* value = member(object, key);
    return value != nullptr && value->is_object() ? *value : none;
}

// Nothing read here can refuse the run: an absent field just stays empty. The id and date_stamp,
// which a run must have, are settled by line before it calls this.
void read_run(const json& object, RecordRun& run) {
    run.start = text_of(object, "start");
    run.version = text_of(object, "version");
    run.host = text_of(object, "host");
    run.label = text_of(object, "label");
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
    // The field may be a text or a boolean. text_of gives nothing for a boolean, so false becomes
    // "none" here, after the assignment above that would otherwise overwrite it; true leaves the
    // field empty.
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

// A mode object's fields through simdjson's DOM, which reads the long records' many mode objects several times faster
// than a general JSON library: the fields, or the name of the first one missing or of the wrong type.
namespace dom = simdjson::dom;

// The element is a view into the parser's document, and so is the text that text_in takes from it:
// usable until the same parser parses again.
std::optional<dom::element> field_of(dom::object object, const char* key) {
    dom::element value;
    if (object[key].get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// Accepts 1 to INT_MAX, so the cast cannot lose anything: 0, -8 and 3000000000 give nothing, and
// so does 640.0, which simdjson holds as a double.
std::optional<int> small_integer_in(dom::object object, const char* key) {
    const std::optional<dom::element> value = field_of(object, key);
    std::int64_t n = 0;
    if (!value || value->get_int64().get(n) != simdjson::SUCCESS || n < 1 || n > INT_MAX) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<std::int64_t> integer_in(dom::object object, const char* key) {
    const std::optional<dom::element> value = field_of(object, key);
    std::int64_t n = 0;
    if (!value || value->get_int64().get(n) != simdjson::SUCCESS) return std::nullopt;
    return n;
}

std::optional<double> number_in(dom::object object, const char* key) {
    const std::optional<dom::element> value = field_of(object, key);
    double n = 0;
    if (!value || !value->is_number() || value->get_double().get(n) != simdjson::SUCCESS) return std::nullopt;
    return n;
}

std::optional<std::string_view> text_in(dom::object object, const char* key) {
    const std::optional<dom::element> value = field_of(object, key);
    std::string_view text;
    if (!value || value->get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
}

// A test's slices and interference; whatever is missing or of the wrong type is left out.
void read_evidence(dom::object test, RecordTest& into) {
    dom::array slices;
    if (const std::optional<dom::element> field = field_of(test, "slices");
        field && field->get_array().get(slices) == simdjson::SUCCESS) {
        for (const dom::element slice_element : slices) {
            dom::object slice;
            if (slice_element.get_object().get(slice) != simdjson::SUCCESS) continue;
            const std::optional<std::int64_t> ns = integer_in(slice, "ns");
            const std::optional<std::int64_t> batches = integer_in(slice, "batches");
            // Both numbers must be there, and a slice needs a length above zero to have a rate,
            // while a count of 0 batches is kept. ns becomes seconds: 2500000 is stored as 0.0025.
            if (ns && batches && *ns > 0 && *batches >= 0) {
                into.slices.push_back({static_cast<double>(*ns) * 1e-9, *batches});
            }
        }
    }
    dom::object interference;
    if (const std::optional<dom::element> field = field_of(test, "interference");
        field && field->get_object().get(interference) == simdjson::SUCCESS) {
        bool interfered = false;
        if (const std::optional<dom::element> flag = field_of(interference, "interfered");
            flag && flag->get_bool().get(interfered) == simdjson::SUCCESS) {
            into.interfered = interfered;
        }
        into.lost = number_in(interference, "lost");
    }
}

// A test's "proof": an object is a check that ran (verified only when it
// says so); absent or null, as in records written before the proof, none ran.
void read_proof(dom::object test, RecordTest& into) {
    dom::object proof;
    const std::optional<dom::element> field = field_of(test, "proof");
    if (!field || field->get_object().get(proof) != simdjson::SUCCESS) return;
    // Three outcomes reach proof_mark: true, false, or nothing when the object has no boolean
    // "verified". A proof of {} is thus a check that ran without a verdict, not one that never
    // ran.
    std::optional<bool> verified;
    bool flag = false;
    if (const std::optional<dom::element> v = field_of(proof, "verified");
        v && v->get_bool().get(flag) == simdjson::SUCCESS) {
        verified = flag;
    }
    into.proof = proof_mark(true, verified);
}

// Returns null when mode is filled, else the name of the field that stopped it, for the note in
// mode_line. The first bad field is named: without width and pass, "width". After a failure mode
// may be half filled and has to be dropped.
const char* read_mode(dom::object object, RecordMode& mode) {
    const std::optional<int> width = small_integer_in(object, "width");
    const std::optional<int> height = small_integer_in(object, "height");
    const std::optional<int> colours = small_integer_in(object, "colours");
    const std::optional<int> pass = small_integer_in(object, "pass");
    const std::optional<std::string_view> log_line = text_in(object, "log_line");
    if (!width) return "width";
    if (!height) return "height";
    if (!colours) return "colours";
    if (!pass) return "pass";
    if (!log_line) return "log_line";
    mode.mode = {*width, *height, *colours};
    mode.pass = *pass;
    // Copied, since the view points into the parser's buffers, which the next mode line overwrites
    // while the mode lives on in the record.
    mode.log_line = std::string(*log_line);

    dom::array tests;
    const std::optional<dom::element> tests_field = field_of(object, "tests");
    if (!tests_field || tests_field->get_array().get(tests) != simdjson::SUCCESS || tests.size() == 0) return "tests";
    for (const dom::element test_element : tests) {
        dom::object test;
        if (test_element.get_object().get(test) != simdjson::SUCCESS) return "tests";
        const std::optional<std::string_view> name = text_in(test, "name");
        const std::optional<double> rate = number_in(test, "mpixels_per_second");
        if (!name || name->empty() || !rate) return "tests";
        RecordTest into;
        // The name is converted before the comparison, so two spellings that convert to one name
        // count as a duplicate and refuse the whole mode.
        into.name = test_name_of_column(*name);
        for (const RecordTest& seen : mode.tests) {
            if (seen.name == into.name) return "tests";
        }
        into.mpixels_per_second = *rate;
        into.seconds = number_in(test, "seconds");
        into.batches = integer_in(test, "batches");
        into.pixels_per_batch = number_in(test, "pixels_per_batch");
        read_evidence(test, into);
        read_proof(test, into);
        mode.tests.push_back(std::move(into));
    }
    return nullptr;
}

}  // namespace

// The pointer leads into the runs vector, so it holds only until another run object is added,
// which may move the runs.
const RecordRun* RecordBuilder::run_of(std::string_view id) const {
    const auto known = run_index_.find(id);
    return known == run_index_.end() ? nullptr : &record_.runs[known->second];
}

void RecordBuilder::mode_line(RecordRun& run, std::string_view text, std::size_t number, bool torn) {
    // line has cut the carriage return already, but a caller with a line put aside comes here
    // directly.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    dom::element document;
    dom::object object;
    // parse by default copies the text into a padded buffer of its own, so the caller need not
    // provide simdjson's padding.
    if (mode_parser_->parse(text.data(), text.size()).get(document) != simdjson::SUCCESS ||
        document.get_object().get(object) != simdjson::SUCCESS) {
        // torn only changes the wording: a last line without its line end that still parses as
        // whole JSON is read like the others.
        record_.notes.push_back({number, torn ? "skipped: torn last line (no line end)" : "skipped: not a JSON line"});
        return;
    }
    RecordMode mode;
    mode.line = number;
    if (const char* missing = read_mode(object, mode)) {
        record_.notes.push_back({number, std::string("skipped: mode object with no usable ") + missing});
        return;
    }
    // A run writes each pass of a mode once: another is a copy (a record appended to itself), whose passes would
    // count twice and narrow the spread.
    for (const RecordMode& seen : run.modes) {
        if (seen.mode == mode.mode && seen.pass == mode.pass) {
            record_.notes.push_back({number, "skipped: a second mode object of run " + run.id + " for pass " +
                                                 std::to_string(mode.pass) + " of " + mode_name(mode.mode)});
            return;
        }
    }
    run.modes.push_back(std::move(mode));
}

void RecordBuilder::line(std::string_view text, std::size_t number, bool torn) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.find_first_not_of(" \t") == std::string_view::npos) return;

    const json object = json::parse(text.begin(), text.end(), nullptr, false);
    if (object.is_discarded()) {
        record_.notes.push_back({number, torn ? "skipped: torn last line (no line end)" : "skipped: not a JSON line"});
        return;
    }
    const std::optional<std::string> type = text_of(object, "type");
    const std::optional<std::string> id = text_of(object, "run");
    if (!object.is_object()) {
        record_.notes.push_back({number, "skipped: not a JSON object"});
        return;
    }
    if (!type || !id) {
        record_.notes.push_back({number, "skipped: an object without its type or run"});
        return;
    }
    const auto known = run_index_.find(*id);
    if (*type == "run") {
        std::optional<std::string> date_stamp = text_of(object, "date_stamp");
        if (known != run_index_.end()) {
            record_.notes.push_back({number, "skipped: a second run object for run " + *id});
        } else if (!date_stamp) {
            record_.notes.push_back({number, "skipped: run object without its date_stamp"});
        } else {
            // The index is the size before the run is appended, 0 for the first, and stays right
            // when the vector grows and moves its runs. A run object refused for its date_stamp
            // gets no entry, so its mode and end objects are refused as well.
            run_index_.emplace(*id, record_.runs.size());
            RecordRun& run = record_.runs.emplace_back();
            run.line = number;
            run.id = *id;
            run.date_stamp = std::move(*date_stamp);
            read_run(object, run);
        }
    } else if (*type == "mode" || *type == "end") {
        if (known == run_index_.end()) {
            record_.notes.push_back(
                {number, "skipped: " + *type + " object of run " + *id + ", which has no run object before it"});
            return;
        }
        RecordRun& run = record_.runs[known->second];
        if (*type == "end") {
            std::optional<std::string> status = text_of(object, "status");
            if (!status) {
                record_.notes.push_back({number, "skipped: end object without its status"});
                return;
            }
            // A second end object of a run replaces the first, proof counts included, unlike a
            // second run or mode object, which is skipped.
            run.end = RunEnd{std::move(*status), text_of(object, "reason"), integer_of(object, "exit_code")};
            if (const json* proof = member(object, "proof"); proof != nullptr && proof->is_object()) {
                run.end->tests_checked = integer_of(*proof, "tests_checked");
                run.end->tests_unverified = integer_of(*proof, "tests_unverified");
            }
            return;
        }
        mode_line(run, text, number, torn);
    } else {
        record_.notes.push_back({number, "skipped: unknown object type \"" + *type + "\""});
    }
}

RecordBuilder::RecordBuilder(RecordFile& into) : record_(into), mode_parser_(std::make_unique<dom::parser>()) {}
RecordBuilder::~RecordBuilder() = default;

RecordFile read_record(std::string_view bytes) {
    RecordFile record;
    RecordBuilder builder(record);
    std::size_t at = 0;
    std::size_t number = 0;
    while (at < bytes.size()) {
        ++number;
        const char* found = static_cast<const char*>(std::memchr(bytes.data() + at, '\n', bytes.size() - at));
        const std::size_t end = found != nullptr ? static_cast<std::size_t>(found - bytes.data()) : bytes.size();
        builder.line(bytes.substr(at, end - at), number, found == nullptr);
        at = end + 1;
    }
    return record;
}

// simdjson's On-Demand parser reads the two fields and skips over the rest without building it.
struct RecordLineKinds::Parser {
    simdjson::ondemand::parser parser;
};

RecordLineKinds::RecordLineKinds() : parser_(new Parser) {}
// parser_ is a plain owning pointer, freed here where Parser is complete; the deleted copies in
// the header keep it from being freed twice.
RecordLineKinds::~RecordLineKinds() { delete parser_; }

std::size_t RecordLineKinds::padding() { return simdjson::SIMDJSON_PADDING; }

namespace {

// The value of key when it is an object's last member and a string without escapes: {..., "key":"value"}.
bool last_plain_text(std::string_view line, std::string_view key, std::string_view& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Works backwards from the end of the line. For key k and {"k":"ab"}, the closing quote is at
    // 8, the opening one at 5, the value is the two characters from 6, and the checks on the key
    // go back to the brace at 0.
    std::size_t end = line.size();
    while (end > 0 && blank(line[end - 1])) --end;
    if (end == 0 || line[--end] != '}') return false;
    while (end > 0 && blank(line[end - 1])) --end;
    if (end == 0 || line[--end] != '"') return false;
    const std::size_t open = line.rfind('"', end - 1);
    if (open == std::string_view::npos || open == 0) return false;
    const std::string_view text = line.substr(open + 1, end - open - 1);
    if (text.find('\\') != std::string_view::npos) return false;
    // Before the value: "key": after a comma or the object's brace.
    std::size_t at = open;
    while (at > 0 && blank(line[at - 1])) --at;
    // An escaped quote inside the value stops here: for "a\"b" the search above lands on the inner
    // quote, and before that stands a backslash, not a colon.
    if (at == 0 || line[--at] != ':') return false;
    while (at > 0 && blank(line[at - 1])) --at;
    // "key", compared in place: this runs once per mode object.
    if (at < key.size() + 2 || line[at - 1] != '"' || line.substr(at - 1 - key.size(), key.size()) != key ||
        line[at - 2 - key.size()] != '"') {
        return false;
    }
    at -= key.size() + 2;
    while (at > 0 && blank(line[at - 1])) --at;
    if (at == 0 || (line[at - 1] != ',' && line[at - 1] != '{')) return false;
    value = text;
    return true;
}

}  // namespace

bool RecordLineKinds::kind_of(std::string_view text, LineKind& kind) {
    using namespace simdjson;
    ondemand::document doc;
    // simdjson may read past the end of the text, so the view states a capacity of the size plus
    // padding, and the caller has to provide those bytes.
    if (parser_->parser.iterate(padded_string_view(text.data(), text.size(), text.size() + padding())).get(doc) !=
        SUCCESS) {
        return false;
    }
    ondemand::object object;
    if (doc.get_object().get(object) != SUCCESS) return false;
    std::string_view type;
    std::string_view run;
    // The unordered lookup finds a key wherever it stands in the object. Both fields are needed,
    // and kind is left untouched when either is missing.
    if (object.find_field_unordered("type").get_string().get(type) != SUCCESS) return false;
    if (object.find_field_unordered("run").get_string().get(run) != SUCCESS) return false;
    // Clears log_line too, so a value from an earlier call cannot remain on a line that has none.
    kind = {type, run, {}};
    // A mode object's log_line: what tells the runs read together. The benchmark writes it last and plain, which
    // the end of the line shows without walking the tests before it; anything else is looked up.
    if (type == "mode" && !last_plain_text(text, "log_line", kind.log_line) &&
        object.find_field_unordered("log_line").get_string().get(kind.log_line) != SUCCESS) {
        kind.log_line = {};
    }
    return true;
}

}  // namespace results
