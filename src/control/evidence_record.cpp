// The evidence as objects of the run record.
#include "control/evidence_record.h"

#include <cstdint>
#include <optional>

namespace {

using Leaf = nlohmann::ordered_json;

template <class T>
Leaf or_null(const std::optional<T>& value) {
    // An empty optional becomes JSON null and not a left-out key, so each record has the same keys
    // whatever could be read.
    return value ? Leaf(*value) : Leaf(nullptr);
}

// Chosen over the template for strings, as a plain function wins an equal match; without it text
// would reach the record without passing through record_text.
Leaf or_null(const std::optional<std::string>& value) { return value ? Leaf(record_text(*value)) : Leaf(nullptr); }

}  // namespace

void add_evidence(RecordObject& test, const TestResult& result) {
    const TestSlices& slices = result.evidence.slices;
    RecordObject list = RecordObject::array();
    // Only the first count entries of the slices are written; with a count of 0 the record gets an
    // empty array.
    for (int32_t i = 0; i < slices.count; ++i) {
        const Slice& s = slices.slices[static_cast<size_t>(i)];
        RecordObject slice;
        slice["stretch"] = s.stretch;
        slice["ns"] = s.end_ns - s.start_ns;
        slice["batches"] = s.batches;
        // The product is formed as a double, so a long slice cannot overflow an integer: 12
        // batches of 307200 pixels give 3686400.
        slice["pixels"] = static_cast<double>(s.batches) * result.pixels_per_batch;
        list.push_back(std::move(slice));
    }
    test.set("slices", std::move(list));

    // Nothing read at all gives one null in place of the object; a single unknown reading gives a
    // null inside it.
    if (!result.evidence.interference) {
        test["interference"] = nullptr;
        return;
    }
    const Interference& i = *result.evidence.interference;
    RecordObject interference;
    interference["wall_seconds"] = i.wall_seconds;
    interference["cpu_seconds"] = or_null(i.cpu_seconds);
    interference["cpu_share"] = or_null(i.cpu_share);
    interference["lost"] = or_null(i.lost);
    // The flag is a plain bool that cannot say unknown, so it counts only when the CPU share was
    // read; otherwise a false would pass for a measured result.
    interference["interfered"] = i.cpu_share ? Leaf(i.interfered) : Leaf(nullptr);
    interference["involuntary_switches"] = or_null(i.involuntary_switches);
    interference["migrations"] = or_null(i.migrations);
    interference["steal_share"] = or_null(i.steal_share);
    interference["pressure_share"] = or_null(i.pressure_share);
    interference["load_start"] = or_null(i.load_start);
    interference["load_end"] = or_null(i.load_end);
    test.set("interference", std::move(interference));
}

// The leaves first: an object grows by copying its fields, and a copy that
// fails part way leaves copies of objects to be destroyed, which allocates; with
// the leaves first it never grows past one.
RecordObject system_look_object(const SystemLook& look) {
    RecordObject object;
    // Without a lock path the flag is written as null, not false.
    object["other_run"] = look.lock_path ? Leaf(look.other_run) : Leaf(nullptr);
    object["lock"] = or_null(look.lock_path);
    object["governor"] = or_null(look.governor);
    object["boost"] = or_null(look.boost);
    // Three cases: no value gives null, an empty string gives false, and any other text is written
    // as it is.
    object["virtual_machine"] = !look.virtual_machine           ? Leaf(nullptr)
                                : look.virtual_machine->empty() ? Leaf(false)
                                                                : Leaf(record_text(*look.virtual_machine));
    object["cpu"] = or_null(look.cpu);
    object["sibling_busy"] = or_null(look.sibling_busy);
    object["load_average"] = or_null(look.load_average);
    object["cores"] = look.cores;
    // An empty list of siblings stays an empty array, distinct from the null for a list that is
    // not known.
    if (look.siblings) {
        RecordObject siblings = RecordObject::array();
        for (const int cpu : *look.siblings) siblings.push_back(Leaf(cpu));
        object.set("smt_siblings", std::move(siblings));
    } else {
        object["smt_siblings"] = nullptr;
    }
    RecordObject warnings = RecordObject::array();
    for (const std::string& warning : look.warnings) warnings.push_back(Leaf(record_text(warning)));
    object.set("warnings", std::move(warnings));
    return object;
}
