// Verdicts on a change of rate: from the spread of the passes (a bootstrap interval) or from earlier runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace results {

inline constexpr std::size_t min_passes = 3;        // on each side, to judge by the passes
inline constexpr std::size_t min_history_runs = 3;  // earlier runs, to judge by their spread
inline constexpr int bootstrap_resamples = 10000;
inline constexpr double bootstrap_level = 0.95;
inline constexpr std::uint64_t bootstrap_seed = 1;  // fixed, so the same inputs give the same output
inline constexpr double history_factor = 3.0;       // coefficients of variation a change must exceed

double median(std::vector<double> values);

struct Interval {
    double low = 0;
    double high = 0;
};

// median(other) / median(base) over resamples of both with replacement, in resample order: bootstrap_resamples of
// them from the fixed seed.
std::vector<double> bootstrap_ratios(const std::vector<double>& base, const std::vector<double>& other);
// The percentile interval at bootstrap_level of values (resampled statistics).
Interval percentile_interval(std::vector<double> values);
// The percentile interval of median(other) / median(base) over resamples of both, with replacement.
Interval bootstrap_ratio_interval(const std::vector<double>& base, const std::vector<double>& other);

// The geometric mean of positive values; 0 without any.
double geometric_mean(const std::vector<double>& values);

// The percentile interval of the geometric mean over tests of their ratios, from each test's bootstrap_ratios: the
// k-th resample of the mean is the mean of the k-th resamples of the tests.
Interval bootstrap_geometric_mean_interval(const std::vector<const std::vector<double>*>& tests);

// Standard deviation over mean, of two or more values with a positive mean.
std::optional<double> coefficient_of_variation(const std::vector<double>& values);

enum class Verdict { faster, slower, within_noise, cannot_judge };
enum class Method { passes, history, none };

struct Judgement {
    Verdict verdict = Verdict::cannot_judge;
    Method method = Method::none;
    double ratio = 0;  // median(other) / median(base); valid unless there was nothing to divide
    bool has_ratio = false;
    Interval interval;              // Method::passes
    std::vector<double> resamples;  // Method::passes: the bootstrap ratios the interval is of, in resample order
    double variation = 0;           // Method::history: coefficient of variation of the earlier runs
    std::size_t history_runs = 0;   // Method::history: how many
};

// Judges other against base (the rates of their passes), by the passes when each side has min_passes, else by
// history: the median rate of each earlier run of the same machine and settings.
Judgement judge(const std::vector<double>& base, const std::vector<double>& other, const std::vector<double>& history);

}  // namespace results
