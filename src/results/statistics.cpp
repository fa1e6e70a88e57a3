// Medians, a seeded bootstrap of the ratio of medians, and the coefficient of variation of earlier runs.
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace results {

namespace {

// nth_element on a scratch buffer the caller keeps, so resampling allocates nothing.
double median_in_place(std::vector<double>& values) {
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
    return (lower + upper) / 2;
}

double ratio_of(double other, double base) {
    if (base > 0) return other / base;
    return other > 0 ? std::numeric_limits<double>::infinity() : 1.0;  // nothing measured on either side is no change
}

}  // namespace

double median(std::vector<double> values) { return values.empty() ? 0.0 : median_in_place(values); }

std::vector<double> bootstrap_ratios(const std::vector<double>& base, const std::vector<double>& other) {
    // mt19937_64's output is fixed by the standard; an index by modulo keeps it so on every library.
    std::mt19937_64 random(bootstrap_seed);
    std::vector<double> base_sample(base.size());
    std::vector<double> other_sample(other.size());
    std::vector<double> ratios(static_cast<std::size_t>(bootstrap_resamples));
    for (double& ratio : ratios) {
        for (double& v : base_sample) v = base[static_cast<std::size_t>(random() % base.size())];
        for (double& v : other_sample) v = other[static_cast<std::size_t>(random() % other.size())];
        ratio = ratio_of(median_in_place(other_sample), median_in_place(base_sample));
    }
    return ratios;
}

Interval percentile_interval(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double tail = (1 - bootstrap_level) / 2;
    const auto last = static_cast<double>(values.size() - 1);
    return {values[static_cast<std::size_t>(std::floor(tail * last))],
            values[static_cast<std::size_t>(std::ceil((1 - tail) * last))]};
}

Interval bootstrap_ratio_interval(const std::vector<double>& base, const std::vector<double>& other) {
    return percentile_interval(bootstrap_ratios(base, other));
}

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

Interval bootstrap_geometric_mean_interval(const std::vector<const std::vector<double>*>& tests) {
    std::vector<double> means(static_cast<std::size_t>(bootstrap_resamples));
    std::vector<double> ratios(tests.size());
    for (std::size_t k = 0; k < means.size(); ++k) {
        for (std::size_t t = 0; t < tests.size(); ++t) ratios[t] = (*tests[t])[k];
        means[k] = geometric_mean(ratios);
    }
    return percentile_interval(std::move(means));
}

std::optional<double> coefficient_of_variation(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    const double n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    if (!(mean > 0)) return std::nullopt;
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1)) / mean;
}

Judgement judge(const std::vector<double>& base, const std::vector<double>& other, const std::vector<double>& history) {
    Judgement j;
    if (base.empty() || other.empty()) return j;
    j.ratio = ratio_of(median(other), median(base));
    j.has_ratio = true;

    if (base.size() >= min_passes && other.size() >= min_passes) {
        j.method = Method::passes;
        j.resamples = bootstrap_ratios(base, other);
        j.interval = percentile_interval(j.resamples);
        j.verdict = j.interval.low > 1    ? Verdict::faster
                    : j.interval.high < 1 ? Verdict::slower
                                          : Verdict::within_noise;
        return j;
    }
    if (history.size() < min_history_runs) return j;
    const std::optional<double> variation = coefficient_of_variation(history);
    if (!variation) return j;
    j.method = Method::history;
    j.variation = *variation;
    j.history_runs = history.size();
    const double bound = 1 + history_factor * *variation;
    j.verdict = j.ratio > bound ? Verdict::faster : j.ratio * bound < 1 ? Verdict::slower : Verdict::within_noise;
    return j;
}

}  // namespace results
