// The interval of a ratio, the verdicts' error rate and reach on synthetic passes, and the passes a precision
// needs, against answers known beforehand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "statistics.h"
#include "verdict_quality.h"

namespace {

using results::Interval;
using results::Judgement;
using results::Method;
using results::Verdict;

// The critical values of the two-sided Mann-Whitney test at 5 % in the published tables, plus one: the pairs each
// end of the interval leaves out.
TEST(Statistics, IntervalRankMatchesTheTables) {
    const struct {
        std::size_t n, m, k;
    } cases[] = {
        {1, 1, 0},    {3, 3, 0},     {3, 4, 0}, {4, 4, 1},  {3, 5, 1},  {5, 5, 3}, {8, 8, 14},
        {10, 10, 24}, {20, 20, 128}, {4, 9, 5}, {1, 38, 0}, {1, 39, 1}, {0, 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(results::interval_rank(c.n, c.m), c.k) << c.n << " and " << c.m;
        EXPECT_EQ(results::interval_rank(c.m, c.n), c.k);
    }
    // Where the exact count gives way to its normal approximation, the two agree within a pair or two.
    const std::size_t exact = results::interval_rank(40, 40), approximate = results::interval_rank(41, 41);
    EXPECT_GT(approximate, exact);
    EXPECT_LT(approximate, exact + 45);  // 40 more pairs per side at about 2 ranks each
}

TEST(Statistics, RatioIntervalLeavesOutTheExtremePairs) {
    // k = 1: all 16 ratios of 4 against 4, from 2/4 to 8/1.
    const std::optional<Interval> all = results::ratio_interval({1, 2, 3, 4}, {2, 4, 6, 8});
    ASSERT_TRUE(all);
    EXPECT_DOUBLE_EQ(all->low, 0.5);
    EXPECT_DOUBLE_EQ(all->high, 8.0);
    // k = 3 of 5 against 5: the third smallest ratio (1/3) and the third largest (3).
    const std::optional<Interval> five = results::ratio_interval({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
    ASSERT_TRUE(five);
    EXPECT_DOUBLE_EQ(five->low, 1.0 / 3);
    EXPECT_DOUBLE_EQ(five->high, 3.0);
    EXPECT_FALSE(results::ratio_interval({1, 2, 3}, {1, 2, 3}));
}

TEST(Statistics, JudgementsSayHowFarTheyReach) {
    // 16 passes a side spread by 1 %: the interval is about 1.5 % either side of the ratio.
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<double> base, other;
    for (int i = 0; i < 16; ++i) base.push_back(100 * (1 + noise(random)));
    for (int i = 0; i < 16; ++i) other.push_back(90 * (1 + noise(random)));
    const Judgement j = results::judge(base, other, {});
    EXPECT_EQ(j.verdict, Verdict::slower);
    ASSERT_TRUE(j.interval && j.detectable);
    EXPECT_LT(j.interval->low, j.ratio);
    EXPECT_GT(j.interval->high, j.ratio);
    EXPECT_GT(*j.detectable, 0.003);
    EXPECT_LT(*j.detectable, 0.015);

    // By history: the prediction band of two runs from three earlier ones spread by 2.000 % in logarithms,
    // exp(4.303 x sqrt 2 x 0.02) = 1.1294, around the ratio.
    const Judgement h = results::judge({100}, {102}, {100, 102, 98});
    EXPECT_EQ(h.method, Method::history);
    EXPECT_EQ(h.verdict, Verdict::within_noise);
    ASSERT_TRUE(h.interval && h.detectable);
    EXPECT_NEAR(*h.detectable, 0.1294, 2e-4);
    EXPECT_NEAR(h.interval->low, 1.02 / (1 + *h.detectable), 1e-12);
    EXPECT_NEAR(h.interval->high, 1.02 * (1 + *h.detectable), 1e-12);
    EXPECT_EQ(results::judge({100}, {114}, {100, 102, 98}).verdict, Verdict::faster);

    // Cannot judge: what would make it judgeable.
    const struct {
        std::vector<double> base, other, history;
        std::size_t passes, runs;
    } cases[] = {
        {{100}, {101}, {}, 4, 3},
        {{100, 101, 99}, {100, 101, 99}, {100}, 4, 2},
        {{100}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, 2, 3},           // 2 against 8 reaches the level
        {{100, 101}, {100, 101, 102, 103}, {100, 101}, 4, 1},  // 3 against 4 falls short
    };
    for (const auto& c : cases) {
        const Judgement none = results::judge(c.base, c.other, c.history);
        EXPECT_EQ(none.verdict, Verdict::cannot_judge);
        EXPECT_EQ(none.passes_needed, c.passes);
        EXPECT_EQ(none.runs_needed, c.runs);
        EXPECT_FALSE(none.interval);
    }
}

// Equal runs, however noisy, get "faster" or "slower" in at most 5 % of comparisons (with three standard errors of
// slack for the sampling of 10000 trials; at 8 passes the interval's level is 95.01 %, so the share is 5 % there).
TEST(VerdictQuality, FalseVerdictsStayAtTheLevel) {
    const results::Noise kinds[] = {{0.05, 0}, {0.20, 0}, {0.03, 0.15}, {0.03, 0.40}};
    for (const results::Noise& noise : kinds) {
        for (const std::size_t passes : {4u, 5u, 8u, 16u}) {
            const results::Quality q = results::measure_verdicts(noise, passes, 0.0, 10000);
            EXPECT_LE(q.false_verdicts, 0.0565) << noise.spread << " " << noise.dip_share << " P " << passes;
        }
    }
}

// One-pass runs judged by the spread of earlier runs hold the level on normal noise, from three earlier runs on.
// (Dips in single passes are another matter: the README's table says how far.)
TEST(VerdictQuality, HistoryHoldsTheLevelOnNormalNoise) {
    for (const std::size_t runs : {3u, 5u, 10u}) {
        const results::Quality q = results::measure_history_verdicts({0.05, 0}, runs, 0.0, 10000);
        EXPECT_LE(q.false_verdicts, 0.0565) << runs << " earlier runs";
        EXPECT_GT(q.false_verdicts, 0.035) << "a band far wider than the level asks";
    }
}

// The plan's passes for 2 % and 5 % on a spread of 3 %, run through the verdicts, give that reach (within a
// quarter), and a change of twice the precision is found nearly always.
TEST(VerdictQuality, PlannedPassesReachThePrecision) {
    for (const double precision : {0.02, 0.05}) {
        const std::size_t passes = results::passes_for_precision(std::log1p(0.03), precision);
        const results::Quality q = results::measure_verdicts({0.03, 0}, passes, 2 * precision, 1000);
        EXPECT_NEAR(q.detectable, precision, precision / 4) << "P " << passes;
        EXPECT_GT(q.found, 0.9) << "P " << passes;
    }
    EXPECT_EQ(results::passes_for_precision(0.0, 0.02), results::min_passes);
    EXPECT_EQ(results::passes_for_precision(std::log1p(0.03), 0.02),
              18u);  // 2 pi / 3 (1.96 x 0.0296 / 0.0198)^2 = 17.9
}

// Medians, geometric means, ratios and spreads by table of values.
struct ValueCase {
    const char* name;
    std::vector<double> values;
    double expected;
};

class Medians : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Medians, AreTheMiddleOrTheMeanOfTheTwoMiddles) {
    EXPECT_DOUBLE_EQ(results::median(GetParam().values), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statistics, Medians,
                         ::testing::Values(ValueCase{"None", {}, 0}, ValueCase{"One", {7.5}, 7.5},
                                           ValueCase{"TwoIsTheirMean", {1, 4}, 2.5},
                                           ValueCase{"OddUnsorted", {9, 1, 5}, 5},
                                           ValueCase{"EvenUnsortedNotTheUpperMiddle", {8, 1, 4, 2}, 3},
                                           ValueCase{"EvenWithFarEnds", {1, 1, 100, 100}, 50.5},
                                           ValueCase{"RepeatedMiddle", {3, 3, 3, 1, 9}, 3}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class GeometricMeans : public ::testing::TestWithParam<ValueCase> {};

TEST_P(GeometricMeans, OfThePositiveFiniteValues) {
    EXPECT_NEAR(results::geometric_mean(GetParam().values), GetParam().expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, GeometricMeans,
    ::testing::Values(ValueCase{"None", {}, 0}, ValueCase{"One", {1.25}, 1.25}, ValueCase{"TwoAndEight", {2, 8}, 4},
                      ValueCase{"HalfAndDoubleCancel", {0.5, 2, 1}, 1}, ValueCase{"ThreeTests", {1, 3, 9}, 3},
                      // A side that measured nothing gives no ratio to average.
                      ValueCase{"ZeroAndInfinityLeftOut", {0, 4, std::numeric_limits<double>::infinity()}, 4}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct RatioCase {
    const char* name;
    std::vector<double> base;
    std::vector<double> other;
    double ratio;
};

class Ratios : public ::testing::TestWithParam<RatioCase> {};

TEST_P(Ratios, AreOfTheMedians) {
    const results::Judgement j = results::judge(GetParam().base, GetParam().other, {});
    ASSERT_TRUE(j.has_ratio);
    EXPECT_DOUBLE_EQ(j.ratio, GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, Ratios,
    ::testing::Values(RatioCase{"OnePassEach", {200}, {300}, 1.5},
                      RatioCase{"MediansNotMeans", {100, 100, 1000}, {50, 50, 5000}, 0.5},
                      RatioCase{"EvenCountsUseTheMeanOfTheMiddles", {1, 3}, {4, 8}, 3},
                      RatioCase{"NothingOnEitherSideIsNoChange", {0, 0, 0}, {0, 0, 0}, 1},
                      RatioCase{"FromNothingIsInfinite", {0}, {1}, std::numeric_limits<double>::infinity()}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Statistics, NoRatioWithoutPassesOnBothSides) {
    EXPECT_FALSE(results::judge({}, {1, 2, 3}, {}).has_ratio);
    EXPECT_FALSE(results::judge({1, 2, 3}, {}, {}).has_ratio);
}

struct SpreadCase {
    const char* name;
    std::vector<double> values;
    std::optional<double> expected;
};

class Spreads : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(Spreads, AreTheSampleDeviationOverTheMean) {
    const std::optional<double> found = results::coefficient_of_variation(GetParam().values);
    ASSERT_EQ(found.has_value(), GetParam().expected.has_value());
    if (found) {
        EXPECT_NEAR(*found, *GetParam().expected, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Statistics, Spreads,
                         ::testing::Values(SpreadCase{"OneValueHasNone", {5}, std::nullopt},
                                           SpreadCase{"EqualValuesNoSpread", {4, 4, 4}, 0.0},
                                           SpreadCase{
                                               "TwoAndFour", {2, 4}, std::sqrt(2.0) / 3},  // n - 1 in the deviation
                                           SpreadCase{"ZeroMeanHasNone", {0, 0}, std::nullopt}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
