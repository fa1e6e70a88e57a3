// The values the results program computes: medians, ratios, intervals, geometric means and spreads, by table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "statistics.h"

namespace {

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

TEST(Statistics, PercentileIntervalsTakeTheTwoAndAHalfPercentPoints) {
    std::vector<double> values(static_cast<std::size_t>(results::bootstrap_resamples));
    std::iota(values.rbegin(), values.rend(), 0.0);  // 9999 down to 0: the order does not matter
    const results::Interval interval = results::percentile_interval(values);
    EXPECT_EQ(interval.low, 249);    // floor(0.025 x 9999)
    EXPECT_EQ(interval.high, 9750);  // ceil(0.975 x 9999)
}

struct IntervalCase {
    const char* name;
    std::vector<double> base;
    std::vector<double> other;
    double low;
    double high;
};

class RatioIntervals : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(RatioIntervals, HaveTheirKnownEnds) {
    const results::Interval interval = results::bootstrap_ratio_interval(GetParam().base, GetParam().other);
    EXPECT_DOUBLE_EQ(interval.low, GetParam().low);
    EXPECT_DOUBLE_EQ(interval.high, GetParam().high);
}

// Medians of three draws from {1, 2, 3}: 1 and 3 each come with chance 7/27, beyond the 2.5 % tails.
INSTANTIATE_TEST_SUITE_P(
    Statistics, RatioIntervals,
    ::testing::Values(IntervalCase{"ConstantSidesGiveTheRatioItself", {2, 2, 2}, {3, 3, 3}, 1.5, 1.5},
                      IntervalCase{"ThreeValuesAgainstAConstant", {1, 1, 1}, {1, 2, 3}, 1, 3},
                      IntervalCase{"AConstantAgainstThreeValues", {1, 2, 3}, {6, 6, 6}, 2, 6}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Statistics, TheGeometricMeansIntervalIsOfTheTestsResamplesTakenTogether) {
    const std::vector<double> twos(static_cast<std::size_t>(results::bootstrap_resamples), 2.0);
    const std::vector<double> eights(twos.size(), 8.0);
    const results::Interval constant = results::bootstrap_geometric_mean_interval({&twos, &eights});
    EXPECT_DOUBLE_EQ(constant.low, 4);
    EXPECT_DOUBLE_EQ(constant.high, 4);
    // The k-th resample of each test goes into the k-th mean: rising with falling gives a constant mean.
    std::vector<double> rising(twos.size());
    std::vector<double> falling(twos.size());
    for (std::size_t k = 0; k < twos.size(); ++k) {
        rising[k] = 1 + static_cast<double>(k);
        falling[k] = 1 / rising[k];
    }
    const results::Interval paired = results::bootstrap_geometric_mean_interval({&rising, &falling});
    EXPECT_NEAR(paired.low, 1, 1e-12);
    EXPECT_NEAR(paired.high, 1, 1e-12);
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
