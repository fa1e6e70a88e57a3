// Verdicts on a change of rate, and how far each can be trusted: by the passes (a distribution-free interval of
// the ratio) or by earlier runs; the smallest change each could have seen; the passes a precision needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace results {

inline constexpr double verdict_level = 0.95;       // of every interval: at most 5 % false verdicts on equal runs
inline constexpr std::size_t min_passes = 4;        // on each side: the fewest that reach verdict_level
inline constexpr std::size_t min_history_runs = 3;  // earlier runs, to judge by their spread
inline constexpr double default_detectable_warning = 0.10;  // a comparison blind to smaller changes is said

double median(std::vector<double> values);

struct Interval {
    double low = 0;
    double high = 0;
};

// How many of the n x m pairwise ratios each end of the interval leaves out: the largest k with
// P(U < k) <= (1 - level) / 2 for the Mann-Whitney count U of n and m values; 0 when even the widest interval
// (all pairs) falls short of the level.
std::size_t interval_rank(std::size_t n, std::size_t m, double level = verdict_level);

// The interval of other / base from the pairwise ratios other[j] / base[i], without the k = interval_rank lowest
// and highest: it holds the true ratio with at least the level whatever the shape of the noise, dips included,
// when the two sides differ only by a factor. Nothing when interval_rank is 0.
std::optional<Interval> ratio_interval(const std::vector<double>& base, const std::vector<double>& other,
                                       double level = verdict_level);

// The geometric mean of the positive finite values; 0 without any (a ratio to or of nothing is left out).
double geometric_mean(const std::vector<double>& values);

// Standard deviation over mean, of two or more values with a positive mean.
std::optional<double> coefficient_of_variation(const std::vector<double>& values);

// Standard deviation of the logarithms of two or more positive values: the spread of the rates as a factor.
std::optional<double> log_spread(const std::vector<double>& values);

// True when n passes against m reach verdict_level by themselves (interval_rank above 0).
bool judged_by_passes(std::size_t n, std::size_t m);

// The two-sided quantile of Student's t distribution with df degrees of freedom at verdict_level (4.303 for 2).
double t_quantile(std::size_t df);

// The band a ratio must leave for a verdict by history, as a factor: exp(t x sqrt 2 x spread), the 95 % prediction
// interval of the ratio of two runs, spread the log spread of `runs` earlier runs' medians.
double history_band(double spread, std::size_t runs);

enum class Verdict { faster, slower, within_noise, cannot_judge };

// Faster when the interval of a ratio lies above 1, slower when below, within noise when it holds 1.
Verdict verdict_of(const Interval& interval);
enum class Method { passes, history, none };

struct Judgement {
    Verdict verdict = Verdict::cannot_judge;
    Method method = Method::none;
    double ratio = 0;  // median(other) / median(base); valid unless there was nothing to divide
    bool has_ratio = false;
    // passes: the ratio's interval; history: the ratio divided and multiplied by the band of the earlier runs.
    std::optional<Interval> interval;
    // The smallest change the method could have told from noise at the spread it saw, as a share (0.12: 12 %).
    std::optional<double> detectable;
    double variation = 0;          // Method::history: log spread of the earlier runs' medians
    std::size_t history_runs = 0;  // Method::history: how many
    // cannot_judge with a ratio: what would make it judgeable.
    std::size_t passes_needed = 0;  // P on each side for a verdict by the passes
    std::size_t runs_needed = 0;    // earlier runs of the machine and settings, for a verdict by history
};

// Judges other against base (the rates of their passes), by the passes when they reach the level, else by
// history: the median rate of each earlier run of the same machine and settings.
Judgement judge(const std::vector<double>& base, const std::vector<double>& other, const std::vector<double>& history);

// The passes on each side that a verdict by the passes needs to see a change of precision (0.02: 2 %) when the
// rates spread by spread (log_spread of the passes), never fewer than min_passes. From the width of the
// interval on normal noise (the rank interval's efficiency against the mean's is 3 / pi).
std::size_t passes_for_precision(double spread, double precision);

}  // namespace results
