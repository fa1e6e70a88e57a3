// The record's objects of the pixel proof.
#include "control/proof_record.h"

#include "timed/proof/pixel_digest.h"

namespace {

using Leaf = nlohmann::ordered_json;

Leaf digest(const std::optional<uint32_t>& d) { return d ? Leaf(digest_text(*d)) : Leaf(nullptr); }

// Every field is set first as a leaf, in order, and an object or array then
// takes its place: a field added after one that holds an object could move
// that object when the fields' storage grows, and a move that fails halfway
// would have to free it in a destructor.
RecordObject check_object(const ProofCheck& c) {
    RecordObject object;
    object["burst"] = c.burst;
    object["batches"] = c.batches;
    object["sentinel"] = c.sentinel >= 0 ? Leaf(c.sentinel) : Leaf(nullptr);
    object["sentinel_shared"] = c.sentinel_shared;
    object["expected"] = digest(c.expected);
    object["found"] = digest(c.found);
    object["passed"] = c.passed;
    object["difference"] = nullptr;
    if (c.difference) {
        RecordObject where;
        where["x"] = c.difference->x;
        where["y"] = c.difference->y;
        where["expected"] = c.difference->expected;
        where["found"] = c.difference->found;
        object.set("difference", std::move(where));
    }
    return object;
}

}  // namespace

void ProofCount::add(const TestResults& results) {
    for (const TestResult& r : results) {
        checked += r.proof.checked;
        unverified += r.proof.checked && !r.proof.verified;
    }
}

RecordObject proof_end_object(const ProofCount& count) {
    RecordObject object;
    object["tests_checked"] = count.checked;
    object["tests_unverified"] = count.unverified;
    return object;
}

RecordObject proof_run_object(uint32_t seed) {
    RecordObject object;
    object["seed"] = seed;
    object["digest"] = digest_name() != nullptr ? Leaf(digest_name()) : Leaf(nullptr);
    return object;
}

RecordObject proof_object(const TestProof& proof) {
    RecordObject region = RecordObject::array();
    for (int32_t edge : {proof.region.left, proof.region.top, proof.region.right, proof.region.bottom})
        region.push_back(Leaf(edge));
    RecordObject probes = RecordObject::array();
    for (const ProofCheck& c : proof.probes) probes.push_back(check_object(c));
    RecordObject object;
    object["verified"] = proof.verified;
    for (const char* name : {"region", "check", "probes"}) object[name] = nullptr;
    object["probe_seconds"] = proof.probe_seconds;
    object.set("region", std::move(region));
    object.set("check", check_object(proof.final_check));
    object.set("probes", std::move(probes));
    return object;
}
