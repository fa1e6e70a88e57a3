// The mode and test objects of the run record.
#include "control/record_objects.h"

#include <cstdint>

#include "control/evidence_record.h"
#include "control/proof_record.h"
#include "control/results_log.h"

std::string record_text(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // The length of the sequence c starts and the range of its second
        // byte (RFC 3629): no overlong forms, no surrogates, nothing past
        // U+10FFFF.
        size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        if (c >= 0xE0 && c <= 0xEF) length = 3;
        if (c >= 0xF0 && c <= 0xF4) length = 4;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
        bool whole = c < 0x80 || (length > 1 && i + length <= n);
        for (size_t k = 1; whole && k < length; ++k) {
            const unsigned char next = p[i + k];
            whole = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        }
        if (whole) {
            out.append(text, i, length);
            i += length - 1;
            continue;
        }
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

namespace {

// Empties every object and array below `value` before `value` itself, so that
// no destructor on the way finds members to allocate for.
void empty_from_the_leaves(nlohmann::ordered_json& value) noexcept {
    if (!value.is_structured()) return;
    for (nlohmann::ordered_json& member : value) empty_from_the_leaves(member);
    value.clear();
}

}  // namespace

RecordObject::RecordObject() { value_.get_ref<nlohmann::ordered_json::object_t&>().reserve(32); }

RecordObject RecordObject::array() {
    RecordObject a;
    a.value_ = nlohmann::ordered_json::array();
    return a;
}

RecordObject::~RecordObject() { empty_from_the_leaves(value_); }

void RecordObject::make_room() {
    using Fields = nlohmann::ordered_json::object_t;
    Fields& fields = value_.get_ref<Fields&>();
    if (fields.size() < fields.capacity()) return;
    // Everything that can fail comes first and leaves the fields as they are:
    // the new storage and copies of the names, beside nulls.
    Fields bigger;
    bigger.reserve(2 * fields.size() + 8);
    for (const auto& field : fields) bigger.emplace_back(field.first, nullptr);
    // Then the values move over, which allocates nothing, and the old
    // storage goes holding only names and nulls.
    auto to = bigger.begin();
    for (auto& field : fields) (to++)->second = std::move(field.second);
    fields.swap(bigger);
}

// The place is made first, so that when making it fails the member is still
// ours to empty; moving it in allocates nothing.
void RecordObject::set(const char* name, RecordObject&& member) {
    make_room();
    nlohmann::ordered_json& field = value_[name];
    field = std::move(member.value_);
}

void RecordObject::push_back(RecordObject&& member) {
    value_.push_back(nullptr);
    value_.back() = std::move(member.value_);
}

void RecordObject::push_back(nlohmann::ordered_json&& leaf) { value_.push_back(std::move(leaf)); }

// Every text went through record_text, so the replacement of invalid UTF-8
// never has anything to do.
std::string RecordObject::dump() const {
    return value_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

RecordObject test_object(const TimedTest& test, const TestResult& result) {
    RecordObject object;
    object["name"] = test.name;
    object["seconds"] = result.seconds;
    object["mpixels_per_second"] = result.mpixels_per_second;
    object["batches"] = result.batches_done;
    object["pixels_per_batch"] = result.pixels_per_batch;
    add_evidence(object, result);
    if (result.proof.checked) {
        object.set("proof", proof_object(result.proof));
    } else {
        object["proof"] = nullptr;
    }
    return object;
}

RecordObject mode_object(const ModeReport& report, const std::string& run_id) {
    const ScreenMode& mode = report.mode;
    RecordObject tests = RecordObject::array();
    for (int i = 0; i < test_count; ++i)
        tests.push_back(test_object(timed_tests[i], report.results[static_cast<size_t>(i)]));
    RecordObject object;
    object["type"] = "mode";
    object["run"] = record_text(run_id);
    object["mode"] = mode.info.mode;
    object["width"] = mode.width;
    object["height"] = mode.height;
    object["colours"] = mode.colour_count;
    object["bits_per_pixel"] = mode.info.bits_per_pixel;
    object["pass"] = report.pass;
    object["passes"] = report.passes;
    object.set("tests", std::move(tests));
    object["log_line"] = record_text(log_line(mode, report.results));
    return object;
}
