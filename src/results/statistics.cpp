// Medians, the rank interval of a ratio, spreads, verdicts and the passes a precision needs.
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <utility>

namespace results {

namespace {

// A base of nothing never reaches the division, so 0 / 0 becomes 1 and not NaN, which would break
// the ordering that nth_element relies on in ratio_interval. Infinity simply sorts as the largest
// ratio.
double ratio_of(double other, double base) {
    if (base > 0) return other / base;
    return other > 0 ? std::numeric_limits<double>::infinity() : 1.0;  // nothing measured on either side is no change
}

// Sides up to this many values get the exact distribution of U; larger ones its normal approximation.
constexpr std::size_t exact_up_to = 40;

// P(U < k) for each k up to limit, U the Mann-Whitney count of n and m values (the pairs whose second value is the
// smaller), from count(n, m, u) = count(n - 1, m, u - m) + count(n, m - 1, u): whichever of the two sides holds
// the largest value. Only sums of positive counts, so the small tail is exact.
std::vector<double> lower_tail(std::size_t n, std::size_t m, std::size_t limit) {
    // row[j][u]: count(i, j, u) for the current i, u < limit.
    std::vector<std::vector<double>> row(m + 1, std::vector<double>(limit, 0.0));
    // This needs limit to be at least 1, which interval_rank's n * m / 2 + 1 ensures.
    for (std::size_t j = 0; j <= m; ++j) row[j][0] = 1;  // count(0, j, 0)
    for (std::size_t i = 1; i <= n; ++i) {
        std::vector<std::vector<double>> next(m + 1, std::vector<double>(limit, 0.0));
        next[0][0] = 1;  // count(i, 0, 0)
        for (std::size_t j = 1; j <= m; ++j) {
            for (std::size_t u = 0; u < limit; ++u) {
                // The first term is from the row being built, so j must ascend; the second is from
                // the finished row of i - 1, so row is replaced only after the loop. For example,
                // count(1, 1, 1) = count(1, 0, 1) + count(0, 1, 0) = 0 + 1.
                next[j][u] = next[j - 1][u] + (u >= j ? row[j][u - j] : 0.0);
            }
        }
        row = std::move(next);
    }
    double total = 1;  // C(n + m, n)
    // After step i the total is C(m + i, i), so multiplying before dividing gives whole numbers on
    // the way: for 4 and 4 it goes 5, 15, 35, 70.
    for (std::size_t i = 1; i <= n; ++i) total = total * static_cast<double>(m + i) / static_cast<double>(i);
    std::vector<double> tail(limit + 1, 0.0);  // tail[k] = P(U < k)
    for (std::size_t u = 0; u < limit; ++u) tail[u + 1] = tail[u] + row[m][u] / total;
    return tail;
}

// The upper quantile of the standard normal distribution at p (p < 0.5), by bisection on erfc.
double normal_quantile_above(double p) {
    // The tail above mid shrinks as mid grows, so a tail still larger than p moves the lower end
    // up. Starting at 0 is what limits p to below 0.5; 0.025 gives about 1.96.
    double low = 0, high = 10;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (0.5 * std::erfc(mid / std::numbers::sqrt2) > p ? low : high) = mid;
    }
    return (low + high) / 2;
}

}  // namespace

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1) return upper;
    // nth_element left nothing larger than upper in the first half, so its maximum is the lower
    // middle value: {4, 1, 3, 2} has upper 3 and lower 2, giving 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
    return (lower + upper) / 2;
}

std::size_t interval_rank(std::size_t n, std::size_t m, double level) {
    if (n == 0 || m == 0) return 0;
    static std::map<std::pair<std::pair<std::size_t, std::size_t>, double>, std::size_t> known;
    // U is distributed alike for n against m and m against n, so both orders share one entry.
    // minmax returns references to the parameters, so key must not outlive the call; the map
    // stores values.
    const auto key = std::make_pair(std::minmax(n, m), level);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const double alpha_half = (1 - level) / 2;
    std::size_t k = 0;
    if (n <= exact_up_to && m <= exact_up_to) {
        // With 4 against 4, tail[1] = 1/70 = 0.014 fits in 0.025 but tail[2] = 2/70 = 0.029 does
        // not, so k is 1; with 3 against 3, 1/20 is already too much and k stays 0. The tiny
        // factor keeps rounding from refusing a tail that equals the limit.
        const std::vector<double> tail = lower_tail(key.first.first, key.first.second, n * m / 2 + 1);
        while (k + 1 < tail.size() && tail[k + 1] <= alpha_half * (1 + 1e-12)) ++k;
    } else {
        // The usual normal approximation with its continuity correction.
        const double nm = static_cast<double>(n * m);
        const double sd = std::sqrt(nm * static_cast<double>(n + m + 1) / 12);
        const double bound = nm / 2 - normal_quantile_above(alpha_half) * sd - 0.5;
        // A bound below 1, possibly negative when one side has very few values, must not reach the
        // cast to an unsigned type. For 41 against 41 the bound is about 628.7, so k is 628.
        k = bound >= 1 ? static_cast<std::size_t>(std::floor(bound)) : 0;
    }
    known.emplace(key, k);
    return k;
}

std::optional<Interval> ratio_interval(const std::vector<double>& base, const std::vector<double>& other,
                                       double level) {
    const std::size_t k = interval_rank(base.size(), other.size(), level);
    // Besides reporting that the level is out of reach, this keeps k - 1 below from wrapping
    // around.
    if (k == 0) return std::nullopt;
    std::vector<double> ratios;
    ratios.reserve(base.size() * other.size());
    for (const double b : base)
        for (const double o : other) ratios.push_back(ratio_of(o, b));
    const auto low = ratios.begin() + static_cast<std::ptrdiff_t>(k - 1);
    const auto high = ratios.end() - static_cast<std::ptrdiff_t>(k);
    std::nth_element(ratios.begin(), low, ratios.end());
    const double low_value = *low;
    // The first selection left nothing smaller than *low after it, so only that part needs
    // searching. k is less than half the pairs or so, which keeps high behind low; with k = 1 the
    // ends are the smallest and largest ratio.
    std::nth_element(low + 1, high, ratios.end());
    return Interval{low_value, *high};
}

// Averaging logarithms treats gains and losses alike: 0.5 and 2 give 1. It also avoids the
// overflow a long product could run into.
double geometric_mean(const std::vector<double>& values) {
    double logs = 0;
    std::size_t count = 0;
    for (const double v : values) {
        if (v > 0 && std::isfinite(v)) {
            logs += std::log(v);
            ++count;
        }
    }
    return count == 0 ? 0.0 : std::exp(logs / static_cast<double>(count));
}

std::optional<double> coefficient_of_variation(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    const double n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    // Written as a negation so that a NaN mean is refused too.
    if (!(mean > 0)) return std::nullopt;
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1)) / mean;
}

// Unlike geometric_mean, one zero, negative or infinite value voids the whole result, and judge
// then cannot use the history. Rates of 100, 110 and 121 give ln 1.1, about 0.095.
std::optional<double> log_spread(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    std::vector<double> logs;
    for (const double v : values) {
        if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
        logs.push_back(std::log(v));
    }
    const double n = static_cast<double>(logs.size());
    const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / n;
    double squares = 0;
    for (const double v : logs) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1));
}

// The comparisons are strict, so an interval that just touches 1 is within noise.
Verdict verdict_of(const Interval& interval) {
    return interval.low > 1 ? Verdict::faster : interval.high < 1 ? Verdict::slower : Verdict::within_noise;
}

// Tries the passes first and looks at history only when they are too few. If both fail, the
// verdict stays cannot_judge and the result says what is lacking. An empty side returns at once
// with has_ratio false.
Judgement judge(const std::vector<double>& base, const std::vector<double>& other, const std::vector<double>& history) {
    Judgement j;
    if (base.empty() || other.empty()) return j;
    j.ratio = ratio_of(median(other), median(base));
    j.has_ratio = true;

    if (const std::optional<Interval> interval = ratio_interval(base, other)) {
        j.method = Method::passes;
        j.interval = interval;
        j.verdict = verdict_of(*interval);
        if (interval->low > 0 && std::isfinite(interval->high)) {
            // Half the interval's width on a log scale, as a share: [0.81, 1.21] gives sqrt(1.21 /
            // 0.81) - 1, about 0.22. The condition keeps out ends that have no finite logarithm.
            j.detectable = std::exp((std::log(interval->high) - std::log(interval->low)) / 2) - 1;
        }
        return j;
    }
    const std::optional<double> variation = history.size() >= min_history_runs ? log_spread(history) : std::nullopt;
    if (!variation) {
        // Finds the smallest p such that raising each shorter side to p is enough: 1 against 1
        // gives 4, while 1 against 10 gives 2, because 2 against 10 already reaches the level.
        std::size_t p = 1;
        while (!judged_by_passes(std::max(base.size(), p), std::max(other.size(), p))) ++p;
        j.passes_needed = p;
        // Stays 0 when there are enough runs but their spread could not be computed, since more
        // runs are then not what is missing.
        j.runs_needed = history.size() < min_history_runs ? min_history_runs - history.size() : 0;
        return j;
    }
    j.method = Method::history;
    j.variation = *variation;
    j.history_runs = history.size();
    const double bound = history_band(*variation, history.size());
    j.interval = Interval{j.ratio / bound, j.ratio * bound};
    j.detectable = bound - 1;
    // The same test as verdict_of on the interval above, with the divisions by bound multiplied
    // out.
    j.verdict = j.ratio > bound ? Verdict::faster : j.ratio * bound < 1 ? Verdict::slower : Verdict::within_noise;
    return j;
}

bool judged_by_passes(std::size_t n, std::size_t m) { return interval_rank(n, m) > 0; }

double t_quantile(std::size_t df) {
    // Two-sided 95 %, from the tables; past 30 the usual expansion around the normal quantile.
    static constexpr double table[] = {0,     12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                       2.201, 2.179,  2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086, 2.080,
                                       2.074, 2.069,  2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (df == 0) return std::numeric_limits<double>::infinity();
    if (df < std::size(table)) return table[df];
    // The table holds 95 % values only, while this branch follows verdict_level, so changing that
    // constant requires a new table. For df = 40 the result is about 2.021.
    const double z = normal_quantile_above((1 - verdict_level) / 2), d = static_cast<double>(df);
    return z + (z * z * z + z) / (4 * d) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * d * d);
}

// runs must be at least 2, or runs - 1 leaves no degrees of freedom or wraps; judge asks only with
// min_history_runs or more. Three runs with spread 0.02 give exp(4.303 x 1.414 x 0.02), about
// 1.13.
double history_band(double spread, std::size_t runs) {
    return std::exp(t_quantile(runs - 1) * std::numbers::sqrt2 * spread);
}

std::size_t passes_for_precision(double spread, double precision) {
    if (!(precision > 0) || !(spread >= 0)) return min_passes;
    const double z = normal_quantile_above((1 - verdict_level) / 2);
    const double change = std::log1p(precision);
    // A spread of 0.05 and a precision of 0.02 give 2.094 x 4.95 squared, about 51.3, hence 52
    // passes.
    const double needed = 2 * (std::numbers::pi / 3) * (z * spread / change) * (z * spread / change);
    // Caps the figure before the cast, which is undefined for values too large for the type; the
    // negation catches NaN as well.
    if (!(needed < 1e9)) return static_cast<std::size_t>(1e9);
    return std::max(min_passes, static_cast<std::size_t>(std::ceil(needed)));
}

}  // namespace results
