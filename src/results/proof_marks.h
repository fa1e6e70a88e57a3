// The pixel proof as the results program shows it: each cell verified,
// unverified or not checked (a record written before the proof, or a log
// without a record), each run verified throughout or not, and the rule that
// an unverified cell is never called faster.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace results {

enum class ProofMark { not_checked, verified, unverified };

// A test object's "proof": absent or null (no check ran) is not checked; an
// object whose "verified" is true is verified; any other object, unverified.
// present: the field is there and not null; verified: its "verified", when
// it is a boolean.
ProofMark proof_mark(bool present, std::optional<bool> verified);

// "verified", "unverified", "not checked".
const char* proof_mark_text(ProofMark mark);
// The same as a cell shows it, one character: "+", "!", "?".
const char* proof_mark_symbol(ProofMark mark);

// Of two runs' cells, the mark the comparison shows: unverified when either
// is, not checked when either is not checked, else verified.
ProofMark combined(ProofMark base, ProofMark later);

// A run's proof from its end object's counts: "verified throughout (36
// tests)", "unverified: 2 of 36 tests", or "not checked" (no counts, or no
// test checked).
std::string run_proof_text(std::optional<std::int64_t> checked, std::optional<std::int64_t> unverified);

struct Run;
struct ModeKey;
struct Judgement;

// The rule: a cell the proof marks unverified is never called faster; it cannot be judged.
void distrust_unverified(ProofMark proof, Judgement& judgement);

// A run's cell: verified when every pass of the mode verified the test,
// unverified when any did not, else not checked.
ProofMark cell_mark(const Run& run, ModeKey mode, std::string_view test);

}  // namespace results
