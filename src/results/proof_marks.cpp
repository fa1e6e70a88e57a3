// The pixel proof's marks.
#include "proof_marks.h"

#include "labels.h"
#include "results.h"
#include "statistics.h"

namespace results {

ProofMark proof_mark(bool present, std::optional<bool> verified) {
    if (!present) return ProofMark::not_checked;
    // Without a boolean the value is empty and counts as false, so a proof that is there but says
    // nothing is unverified, not unchecked.
    return verified.value_or(false) ? ProofMark::verified : ProofMark::unverified;
}

const char* proof_mark_text(ProofMark mark) {
    switch (mark) {
        case ProofMark::verified: return "verified";
        case ProofMark::unverified: return "unverified";
        default: return "not checked";
    }
}

const char* proof_mark_symbol(ProofMark mark) {
    switch (mark) {
        case ProofMark::verified: return "+";
        case ProofMark::unverified: return "!";
        default: return "?";
    }
}

void distrust_unverified(ProofMark proof, Judgement& judgement) {
    // Other verdicts stand: an unverified cell can still be called slower.
    if (proof == ProofMark::unverified && judgement.verdict == Verdict::faster)
        judgement.verdict = Verdict::cannot_judge;
}

ProofMark combined(ProofMark base, ProofMark later) {
    // The order matters: one unverified and one unchecked cell give unverified.
    if (base == ProofMark::unverified || later == ProofMark::unverified) return ProofMark::unverified;
    if (base == ProofMark::not_checked || later == ProofMark::not_checked) return ProofMark::not_checked;
    return ProofMark::verified;
}

std::string run_proof_text(std::optional<std::int64_t> checked, std::optional<std::int64_t> unverified) {
    if (!checked || *checked <= 0) return "not checked";
    const std::string tests = std::to_string(*checked) + (*checked == 1 ? " test" : " tests");
    // A missing count of unverified tests is taken as 0, so 36 checked tests without it read as
    // verified throughout.
    if (unverified.value_or(0) <= 0) return "verified throughout (" + tests + ")";
    return "unverified: " + std::to_string(*unverified) + " of " + tests;
}

ProofMark cell_mark(const Run& run, ModeKey mode, std::string_view test) {
    const std::optional<std::size_t> index = test_index(run, test);
    // Looked up once, as the index holds for every line of the run.
    if (!index) return ProofMark::not_checked;
    bool any = false, all_verified = true, any_unverified = false;
    for (const ModeLine& line : run.lines) {
        if (!(line.mode == mode)) continue;
        any = true;
        const RecordTest* t = record_test(line, *index);
        // A pass without a record for this test counts as not checked, which rules out verified
        // for the cell.
        const ProofMark mark = t != nullptr ? t->proof : ProofMark::not_checked;
        any_unverified |= mark == ProofMark::unverified;
        all_verified &= mark == ProofMark::verified;
    }
    if (any_unverified) return ProofMark::unverified;
    // all_verified starts true, so without any a mode the run lacks would pass as verified. Passes
    // marked verified, not checked, verified give not checked.
    return any && all_verified ? ProofMark::verified : ProofMark::not_checked;
}

}  // namespace results
