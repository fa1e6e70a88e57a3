// Verdicts on constructed samples: by the passes, by the history of earlier runs, or none.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compare.h"
#include "inputs.h"
#include "results/results_fixture.h"
#include "statistics.h"

namespace {

using namespace results_fixture;
using results::Judgement;
using results::Method;
using results::Verdict;

// One row of the table below. The rates of base and other go to judge() in that order, which sets
// the direction: larger rates in other mean faster, so swapping tight and doubled turns faster
// into slower. Verdict and method are both stated because the same verdict can be reached by the
// passes or by history.
struct VerdictCase {
    const char* name;
    std::vector<double> base;
    std::vector<double> other;
    // Rates from earlier runs, empty when there are none. They decide when the passes are too few:
    // three passes against one go by history_tight. Two earlier rates are not enough, and a
    // history of zeros gives no verdict either.
    std::vector<double> history;
    Verdict verdict;
    Method method;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, Judge) {
    const VerdictCase& c = GetParam();
    const Judgement j = results::judge(c.base, c.other, c.history);
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.method, c.method);
}

// These sum to 400.3 and doubled sums to 800.6, so the ratio of the means is exactly 2 while each
// sample stays within about one unit.
const std::vector<double> tight = {100.0, 100.4, 99.7, 100.2};
const std::vector<double> doubled = {200.3, 199.6, 200.1, 200.6};
// The mean is 100 and the range 90 to 110. The sample it is set against averages 102.5, a change
// of 2.5 % that disappears in a range of 20.
const std::vector<double> spread = {90, 110, 95, 105};
// Five rates around a mean of 100, none more than 1 away. A single pass of 200 or 50 lies far
// outside them; the case with 102 shows that a step slightly beyond the range is still noise.
const std::vector<double> history_tight = {100, 101, 99, 100.5, 99.5};

// The lambda at the end makes each name part of the test's name, so names must be unique and hold
// letters, digits or underscores. The sample sizes matter: four against four have 70 orderings and
// three against five have 56, so full separation in either direction has a chance of 2/70 (2.9 %)
// or 2/56 (3.6 %), under 5 %. Three against three give 2/20, or 10 %.
INSTANTIATE_TEST_SUITE_P(
    Compare, Verdicts,
    ::testing::Values(
        VerdictCase{"IdenticalPassesWithinNoise", tight, tight, {}, Verdict::within_noise, Method::passes},
        VerdictCase{"IdenticalConstantPassesWithinNoise",
                    {5, 5, 5, 5},
                    {5, 5, 5, 5},
                    {},
                    Verdict::within_noise,
                    Method::passes},
        VerdictCase{"TwiceWithTightSpreadFaster", tight, doubled, {}, Verdict::faster, Method::passes},
        VerdictCase{"HalfWithTightSpreadSlower", doubled, tight, {}, Verdict::slower, Method::passes},
        VerdictCase{"FourPassesEachClearlyApartFaster",
                    {100, 101, 99, 100.5},
                    {150, 149, 151, 150.5},
                    {},
                    Verdict::faster,
                    Method::passes},
        // Three passes against three cannot reach 95 %: one ordering in 20 puts all of one side above the other.
        VerdictCase{"ThreePassesEachClearlyApartCannotJudge",
                    {100, 101, 99},
                    {150, 149, 151},
                    {},
                    Verdict::cannot_judge,
                    Method::none},
        VerdictCase{"ThreeAgainstFivePassesFaster",
                    {100, 101, 99},
                    {150, 149, 151, 152, 148},
                    {},
                    Verdict::faster,
                    Method::passes},
        VerdictCase{"SmallChangeInsideTheSpreadWithinNoise",
                    spread,
                    {93, 112, 97, 108},
                    {},
                    Verdict::within_noise,
                    Method::passes},
        VerdictCase{"OverlappingFourPassesWithinNoise",
                    {100, 104, 98, 101},
                    {103, 99, 105, 100},
                    {},
                    Verdict::within_noise,
                    Method::passes},
        VerdictCase{
            "TwoPassesAndNoHistoryCannotJudge", {100, 101}, {200, 201}, {}, Verdict::cannot_judge, Method::none},
        VerdictCase{
            "OnePassAndTwoEarlierRunsCannotJudge", {100}, {200}, {100, 101}, Verdict::cannot_judge, Method::none},
        VerdictCase{
            "OnePassTwiceAgainstTightHistoryFaster", {100}, {200}, history_tight, Verdict::faster, Method::history},
        VerdictCase{
            "OnePassHalfAgainstTightHistorySlower", {100}, {50}, history_tight, Verdict::slower, Method::history},
        VerdictCase{"OnePassSmallChangeAgainstHistoryWithinNoise",
                    {100},
                    {102},
                    history_tight,
                    Verdict::within_noise,
                    Method::history},
        VerdictCase{
            "ThreePassesAgainstOneUsesHistory", {100, 101, 99}, {200}, history_tight, Verdict::faster, Method::history},
        VerdictCase{
            "ZeroRatesOnBothSidesWithinNoise", {0, 0, 0, 0}, {0, 0, 0, 0}, {}, Verdict::within_noise, Method::passes},
        VerdictCase{"FromZeroToSomethingFaster", {0, 0, 0, 0}, {1, 1, 1, 1}, {}, Verdict::faster, Method::passes},
        VerdictCase{"HistoryOfZerosCannotJudge", {1}, {2}, {0, 0, 0}, Verdict::cannot_judge, Method::none}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Five one-pass runs in one log, then a run of another machine: history comes from the earlier runs alike.
class CompareFiles : public ::testing::Test {
protected:
    // Builds one run of one pass per scale, in order of date. No record is passed, so nothing
    // about the machine can tell the runs apart and all may serve as history.
    std::unique_ptr<results::ResultsFile> log_only(const std::vector<double>& scales) {
        std::string log;
        // Starting at 10 keeps the minute at two digits without padding; the dates stay valid for
        // up to 50 scales.
        int minute = 10;
        for (const double scale : scales) {
            log += header("Mon Dec 21 02:" + std::to_string(minute++) + ":00 2026");
            log += mode_line(640, 480, 16, rates(scale));
        }
        return results::ResultsFile::from_bytes("VideoLOG.txt", crlf(log), std::nullopt);
    }
};

TEST_F(CompareFiles, OnePassRunsAreJudgedByEarlierRunsOfTheSameLog) {
    // The first five lie within 1 % of each other, which gives the history a tight spread; the
    // sixth is the run to be judged.
    const auto file = log_only({1.0, 1.01, 0.99, 1.005, 1.0, 2.0});
    const std::vector<const results::ResultsFile*> files = {file.get()};
    // The last run (twice as fast) against the first: runs 1 to 5 are its history, not run 6 itself.
    const results::Comparison c = results::compare_runs({{file.get(), 0}, {file.get(), 5}}, files);
    // A single mode was logged, so there is one table. The assertion stops the test before
    // tables[0] is read from an empty vector.
    ASSERT_EQ(c.tables.size(), 1u);
    for (const results::CompareRow& row : c.tables[0].rows) {
        // One cell per run compared with the base, here run 6 alone.
        ASSERT_EQ(row.cells.size(), 1u);
        EXPECT_EQ(row.cells[0].judgement.verdict, Verdict::faster);
        EXPECT_EQ(row.cells[0].judgement.method, Method::history);
        // The base, run 1, counts as history too.
        EXPECT_EQ(row.cells[0].judgement.history_runs, 5u);
        // The rates come from log text with three decimals, so the ratio is close to 2 but need
        // not equal it.
        EXPECT_NEAR(row.cells[0].judgement.ratio, 2.0, 0.001);
    }
    // Run 3 against run 1 has only runs 1 and 2 before it.
    const results::Comparison early = results::compare_runs({{file.get(), 0}, {file.get(), 2}}, files);
    // Run indexes count from zero, so index 2 is run 3. Two earlier runs are too few, as in the
    // table's case with history {100, 101}.
    EXPECT_EQ(early.tables[0].rows[0].cells[0].judgement.verdict, Verdict::cannot_judge);
}

TEST_F(CompareFiles, RunsOfOtherMachinesAreNoHistory) {
    const std::string id = "2026-12-21T03:00:00+00:00/1";
    std::string log;
    std::string record;
    for (int i = 0; i < 5; ++i) {
        const std::string date = "Mon Dec 21 03:0" + std::to_string(i) + ":00 2026";
        // The digit is appended to the prefix, giving ids that end in /10 to /14, so every run has
        // its own.
        const std::string run_id = id + std::to_string(i);
        // The same text goes into the log and into the record's mode object, so that both describe
        // the same line.
        const std::string text = mode_text(640, 480, 16, rates(1 + 0.001 * i));
        log += header(date) + text + "\n";
        // Runs 1 and 2 on another CPU, run 3 with other run seconds: only runs 4 and 5 are alike to run 4.
        record += run_object(run_id, date, i < 2 ? "Other CPU" : "Test CPU 9000", i == 2 ? 5 : 1) +
                  mode_object(run_id, 640, 480, 16, 1, rates(1 + 0.001 * i), text);
    }
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(log), record);
    const std::vector<const results::ResultsFile*> files = {file.get()};
    const results::RunRef fourth{file.get(), 3};
    const results::RunRef fifth{file.get(), 4};
    EXPECT_TRUE(results::alike(fourth, fifth));
    // Index 0 differs in its CPU and index 2 in its run seconds; either difference alone is enough
    // to make runs unlike.
    EXPECT_FALSE(results::alike(fourth, {file.get(), 0}));
    EXPECT_FALSE(results::alike(fourth, {file.get(), 2}));
    const results::Comparison c = results::compare_runs({fourth, fifth}, files);
    // Of the four runs before the fifth, the fourth alone is alike, and one earlier run cannot
    // carry a verdict.
    EXPECT_EQ(c.tables.at(0).rows[0].cells[0].judgement.verdict, Verdict::cannot_judge);

    // The same log read without its record: its runs are all alike, and there is history.
    const auto bare = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(log), std::nullopt);
    // Nothing but the missing record differs from the comparison above, so the change in outcome
    // comes from what the record says of the machines.
    const results::Comparison without = results::compare_runs({{bare.get(), 3}, {bare.get(), 4}}, {bare.get()});
    EXPECT_EQ(without.tables.at(0).rows[0].cells[0].judgement.method, Method::history);
    // Runs 1 to 4 precede the fifth, the base among them.
    EXPECT_EQ(without.tables.at(0).rows[0].cells[0].judgement.history_runs, 4u);
}

// The two sides are treated differently: a mode missing from the later run keeps its table with a
// cell without a ratio, while a mode missing from the base gets no table and is listed in
// not_in_base.
TEST_F(CompareFiles, ModesMissingOnEitherSideAreSaid) {
    const std::string log = crlf(header("Mon Dec 21 02:10:00 2026") + mode_line(640, 480, 16, rates(1)) +
                                 mode_line(640, 480, 256, rates(1)) + header("Mon Dec 21 02:11:00 2026") +
                                 mode_line(640, 480, 16, rates(1)) + mode_line(800, 600, 16, rates(1)));
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", log, std::nullopt);
    const results::Comparison c = results::compare_runs({{file.get(), 0}, {file.get(), 1}}, {file.get()});
    // One table for each of the base's two modes; 800x600x16 adds none.
    ASSERT_EQ(c.tables.size(), 2u);
    EXPECT_FALSE(c.tables[1].rows[0].cells[0].judgement.has_ratio);  // 640x480x256 is not in the second run
    EXPECT_EQ(c.not_in_base, (std::vector<results::ModeKey>{{800, 600, 16}}));
    std::ostringstream out;
    results::print_comparison(c, out);
    EXPECT_NE(out.str().find("absent"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Not in A, so not compared: 800x600x16"), std::string::npos) << out.str();
}

}  // namespace
