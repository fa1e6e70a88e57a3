// The evidence as JSON text for the run record.
#include "control/evidence_record.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "control/run_record.h"

namespace {

std::string json(double v) {
    if (!std::isfinite(v)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
std::string json(int64_t v) { return std::to_string(v); }
std::string json(int v) { return std::to_string(v); }
std::string json(bool v) { return v ? "true" : "false"; }
std::string json(const std::string& v) { return RunRecord::json_string(v); }

template <class T>
std::string json(const std::vector<T>& values);

template <class T>
std::string json(const std::optional<T>& v) {
    return v ? json(*v) : std::string("null");
}

template <class T>
std::string json(const std::vector<T>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i > 0 ? "," : "") + json(values[i]);
    return out + "]";
}

// {"name":value,...} from pairs of names and JSON texts.
class Fields {
public:
    template <class T>
    Fields& add(const char* name, const T& value) {
        text_ += text_.size() > 1 ? ",\"" : "\"";
        text_ += name;
        text_ += "\":";
        text_ += json(value);
        return *this;
    }
    std::string done() { return text_ + "}"; }

private:
    std::string text_ = "{";
};

}  // namespace

std::string slices_json(const TestSlices& slices, double pixels_per_batch) {
    std::string out = "[";
    for (int32_t i = 0; i < slices.count; ++i) {
        const Slice& s = slices.slices[static_cast<size_t>(i)];
        if (i > 0) out += ',';
        out += Fields()
                   .add("stretch", int64_t{s.stretch})
                   .add("ns", s.end_ns - s.start_ns)
                   .add("batches", s.batches)
                   .add("pixels", static_cast<double>(s.batches) * pixels_per_batch)
                   .done();
    }
    return out + "]";
}

std::string interference_json(const std::optional<Interference>& interference) {
    if (!interference) return "null";
    const Interference& i = *interference;
    return Fields()
        .add("wall_seconds", i.wall_seconds)
        .add("cpu_seconds", i.cpu_seconds)
        .add("cpu_share", i.cpu_share)
        .add("lost", i.lost)
        .add("interfered", i.cpu_share ? std::optional<bool>(i.interfered) : std::nullopt)
        .add("involuntary_switches", i.involuntary_switches)
        .add("migrations", i.migrations)
        .add("steal_share", i.steal_share)
        .add("pressure_share", i.pressure_share)
        .add("load_start", i.load_start)
        .add("load_end", i.load_end)
        .done();
}

std::string system_look_json(const SystemLook& look) {
    const std::string vm = !look.virtual_machine           ? "null"
                           : look.virtual_machine->empty() ? "false"
                                                           : json(*look.virtual_machine);
    std::string fields = Fields()
                             .add("other_run", look.lock_path ? std::optional<bool>(look.other_run) : std::nullopt)
                             .add("lock", look.lock_path)
                             .add("governor", look.governor)
                             .add("boost", look.boost)
                             .done();
    fields.pop_back();  // the virtual machine is false, a name or null
    fields += ",\"virtual_machine\":" + vm + ",";
    std::string rest = Fields()
                           .add("cpu", look.cpu)
                           .add("smt_siblings", look.siblings)
                           .add("sibling_busy", look.sibling_busy)
                           .add("load_average", look.load_average)
                           .add("cores", look.cores)
                           .add("warnings", look.warnings)
                           .done();
    return fields + rest.substr(1);
}
