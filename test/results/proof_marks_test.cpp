// The pixel proof's marks in the results program: a cell's mark from its
// record, two cells' combined mark, and a run's from its end object.
#include <gtest/gtest.h>

#include "proof_marks.h"

namespace {

using results::ProofMark;

TEST(ProofMarks, ACellIsVerifiedOnlyWhenItsRecordSaysSo) {
    const struct {
        bool present;
        std::optional<bool> verified;
        ProofMark mark;
    } cases[] = {
        {false, std::nullopt, ProofMark::not_checked},  // a record from before the proof, or checks off
        {true, true, ProofMark::verified},
        {true, false, ProofMark::unverified},
        {true, std::nullopt, ProofMark::unverified},  // a proof object that does not say it was verified
    };
    for (const auto& c : cases) EXPECT_EQ(results::proof_mark(c.present, c.verified), c.mark);
    EXPECT_STREQ(results::proof_mark_text(ProofMark::not_checked), "not checked");
}

TEST(ProofMarks, TwoCellsAreVerifiedOnlyWhenBothAre) {
    const ProofMark v = ProofMark::verified, u = ProofMark::unverified, n = ProofMark::not_checked;
    EXPECT_EQ(results::combined(v, v), v);
    EXPECT_EQ(results::combined(v, n), n);
    EXPECT_EQ(results::combined(n, v), n);
    EXPECT_EQ(results::combined(u, v), u);
    EXPECT_EQ(results::combined(n, u), u);
}

TEST(ProofMarks, ARunIsVerifiedThroughoutOnlyWhenNoCheckedTestFailed) {
    EXPECT_EQ(results::run_proof_text(36, 0), "verified throughout (36 tests)");
    EXPECT_EQ(results::run_proof_text(36, 2), "unverified: 2 of 36 tests");
    EXPECT_EQ(results::run_proof_text(1, 0), "verified throughout (1 test)");
    EXPECT_EQ(results::run_proof_text(std::nullopt, std::nullopt), "not checked");
    EXPECT_EQ(results::run_proof_text(0, 0), "not checked");
}

}  // namespace
